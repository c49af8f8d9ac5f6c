// Natural ordering of file names: "img2.png" before "img10.png", letter case ignored.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

// The name split into text pieces and runs of decimal digits, always starting
// and ending with a (possibly empty) text piece. Text is lower-cased; a digit
// run is kept as its value (leading zeros dropped, any script's digits read as
// 0-9), so "a01" and "a1" have equal keys.
struct NaturalSortKey {
  std::vector<std::string> pieces;

  // Piece by piece: text by character code, numbers by value; a key that is
  // the beginning of a longer one sorts first.
  friend bool operator<(const NaturalSortKey& a, const NaturalSortKey& b);
  friend bool operator==(const NaturalSortKey& a, const NaturalSortKey& b) = default;
};

// The key of the last component of `path`; the folder part never counts.
NaturalSortKey _natural_sort_key(std::string_view path);

// Sorts by natural key; entries with equal keys keep their relative order.
void natural_sort(std::vector<std::string>& paths);
void natural_sort(std::vector<std::filesystem::path>& paths);

}  // namespace vistrel
