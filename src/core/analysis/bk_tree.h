// A BK-tree over perceptual hashes with the Hamming distance: finds whether
// any stored hash lies within a distance of a key without comparing the key
// with every stored hash. Nodes are never removed.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/analysis/phash.h"

namespace vistrel {

struct BkNode {
  PerceptualHash hash = 0;
  // (distance to this node's hash, index of the child node); every node under
  // the child for distance k is exactly k away from this node's hash.
  std::vector<std::pair<int, std::uint32_t>> children;
};

// The nodes live in one array (index 0 is the root), so deep trees cost no
// recursion to build, search or destroy.
struct BkTree {
  std::vector<BkNode> nodes;
  bool empty() const { return nodes.empty(); }
};

// Yes when some stored hash is at most `threshold` away from `key`.
bool _bk_tree_contains_within(const BkTree& tree, PerceptualHash key, int threshold);
// Stores `key`; the first key becomes the root, which never changes after.
void _bk_tree_add(BkTree& tree, PerceptualHash key);

}  // namespace vistrel
