// BK-tree search and insertion.
#include "core/analysis/bk_tree.h"

namespace vistrel {

bool _bk_tree_contains_within(const BkTree& tree, PerceptualHash key, int threshold) {
  if (tree.empty()) return false;
  std::vector<std::uint32_t> stack{0};
  while (!stack.empty()) {
    const BkNode& node = tree.nodes[stack.back()];
    stack.pop_back();
    const int d = hamming_distance(key, node.hash);
    if (d <= threshold) return true;
    // By the triangle inequality only children between d - threshold and
    // d + threshold can hold a hash within the threshold.
    for (const auto& [k, child] : node.children)
      if (d - threshold <= k && k <= d + threshold) stack.push_back(child);
  }
  return false;
}

void _bk_tree_add(BkTree& tree, PerceptualHash key) {
  const auto new_index = static_cast<std::uint32_t>(tree.nodes.size());
  if (tree.empty()) {
    tree.nodes.push_back({key, {}});
    return;
  }
  std::uint32_t at = 0;
  for (;;) {
    const int d = hamming_distance(key, tree.nodes[at].hash);
    std::uint32_t next = new_index;
    for (const auto& [k, child] : tree.nodes[at].children)
      if (k == d) next = child;
    if (next == new_index) {
      tree.nodes[at].children.emplace_back(d, new_index);
      tree.nodes.push_back({key, {}});
      return;
    }
    at = next;
  }
}

}  // namespace vistrel
