/*
 * Cuts the text of a drop into paths in one forward pass, where each turn of the loop takes a
 * group, a blank or a plain run.
 */
#include "core/inputs/drop_data.h"

#include "core/text/utf8.h"

namespace vistrel {
namespace {

// The position of the first blank at or after `pos`, or the end.
std::size_t next_blank(std::string_view data, std::size_t pos) {
  while (pos < data.size()) {
    std::size_t next = pos;
    if (is_unicode_space(next_code_point(data, next))) return pos;
    pos = next;
  }
  return pos;
}

}  // namespace

std::vector<std::string> parse_drop_data(std::string_view data) {
  std::vector<std::string> paths;
  std::size_t pos = 0;
  while (pos < data.size()) {
    const char c = data[pos];
    if (c == '{' || c == '"') {
      const char close = c == '{' ? '}' : '"';
      const std::size_t end = data.find(close, pos + 1);
      // An unclosed or empty group falls through to the plain run: "{a b" gives "{a" and "b", and
      // "{}" gives "{}".
      if (end != std::string_view::npos && end > pos + 1) {
        paths.emplace_back(data.substr(pos + 1, end - pos - 1));
        pos = end + 1;
        continue;
      }
    }
    std::size_t next = pos;
    if (is_unicode_space(next_code_point(data, next))) {
      pos = next;
      continue;
    }
    // Braces and quotes inside a run are ordinary characters: "a{b c}" gives "a{b" and "c}".
    const std::size_t end = next_blank(data, pos);
    paths.emplace_back(data.substr(pos, end - pos));
    pos = end;
  }
  return paths;
}

}  // namespace vistrel
