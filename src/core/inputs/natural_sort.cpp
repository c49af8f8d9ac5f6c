#include "core/inputs/natural_sort.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/platform/paths.h"
#include "core/text/utf8.h"

namespace vistrel {
namespace {

// The zero of every block of ten decimal digits that file names may carry:
// ASCII, the scripts of South and South-East Asia, full-width forms and the
// mathematical digit sets.
constexpr std::array<char32_t, 45> DIGIT_ZEROS = {
    0x0030,  0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,  0x0BE6,  0x0C66,  0x0CE6,
    0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20,  0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,  0x19D0,  0x1A80,
    0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,
    0xFF10,  0x104A0, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E950, 0x1FBF0};

std::optional<int> digit_value(char32_t c) {
  for (char32_t zero : DIGIT_ZEROS)
    if (c >= zero && c < zero + 10) return static_cast<int>(c - zero);
  return std::nullopt;
}

// Lower case for the letters that file names commonly hold: Latin (with the
// accented Latin-1 letters), full-width Latin, Greek and Cyrillic.
char32_t to_lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0x80) return c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

// Numbers compare by value: without leading zeros the longer run is larger,
// and runs of equal length compare digit by digit.
bool number_less(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

bool operator<(const NaturalSortKey& a, const NaturalSortKey& b) {
  const std::size_t common = std::min(a.pieces.size(), b.pieces.size());
  for (std::size_t i = 0; i < common; ++i) {
    const std::string& x = a.pieces[i];
    const std::string& y = b.pieces[i];
    if (x == y) continue;
    // Pieces alternate text, number, text ...: odd positions hold numbers.
    return i % 2 == 1 ? number_less(x, y) : x < y;
  }
  return a.pieces.size() < b.pieces.size();
}

NaturalSortKey _natural_sort_key(std::string_view path) {
  const std::string name = path_text(path_from_text(path).filename());
  NaturalSortKey key;
  std::string text;
  std::string number;
  bool in_number = false;
  for (std::size_t pos = 0; pos < name.size();) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(name, pos);
    if (const auto digit = digit_value(c)) {
      if (!in_number) {
        key.pieces.push_back(std::move(text));
        text.clear();
        in_number = true;
      }
      if (!(number.empty() && *digit == 0)) number += static_cast<char>('0' + *digit);
      continue;
    }
    if (in_number) {
      key.pieces.push_back(number.empty() ? std::string("0") : std::move(number));
      number.clear();
      in_number = false;
    }
    const char32_t lower = to_lower(c);
    if (lower == c) text.append(name, start, pos - start);
    else append_utf8(text, lower);
  }
  if (in_number) key.pieces.push_back(number.empty() ? std::string("0") : std::move(number));
  key.pieces.push_back(std::move(text));
  return key;
}

namespace {

template <class Path, class Text>
void sort_by_key(std::vector<Path>& paths, Text text_of) {
  std::vector<std::pair<NaturalSortKey, Path>> keyed;
  keyed.reserve(paths.size());
  for (auto& path : paths) keyed.emplace_back(_natural_sort_key(text_of(path)), std::move(path));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < paths.size(); ++i) paths[i] = std::move(keyed[i].second);
}

}  // namespace

void natural_sort(std::vector<std::string>& paths) {
  sort_by_key(paths, [](const std::string& path) -> std::string_view { return path; });
}

void natural_sort(std::vector<std::filesystem::path>& paths) {
  sort_by_key(paths, [](const std::filesystem::path& path) { return path_text(path); });
}

}  // namespace vistrel
