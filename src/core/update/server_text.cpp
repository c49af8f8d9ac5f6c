#include "core/update/server_text.h"

#include "core/text/utf8.h"

namespace vistrel::update {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Characters that show nothing themselves but change what a person reads:
// bidirectional marks, embeddings, overrides and isolates reorder the text
// around them (a name can be made to read backwards), and zero-width ones
// hide inside words and links.
bool is_invisible_format(char32_t c) {
  return c == 0x061C ||                   // Arabic letter mark
         (c >= 0x200B && c <= 0x200F) ||  // zero-width space, non-joiner, joiner; left-to-right, right-to-left marks
         (c >= 0x202A && c <= 0x202E) ||  // embeddings, pop, overrides
         (c >= 0x2060 && c <= 0x2064) ||  // word joiner, invisible operators
         (c >= 0x2066 && c <= 0x2069) ||  // isolates
         c == 0xFEFF;                     // zero-width no-break space (byte-order mark)
}

std::string printable(std::string_view text, bool keep_lines) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(text, pos);
    if (is_invisible_format(c)) continue;
    if (!is_control(c)) {
      // A byte that starts no valid sequence also reads as U+FFFD: written
      // out as the character, never as the stray byte.
      if (c == 0xFFFD) append_utf8(out, c);
      else out.append(text.substr(start, pos - start));
      continue;
    }
    const bool line_break = c == '\n' || c == '\r' || c == '\v' || c == '\f';
    if (!keep_lines) {
      if (line_break || c == '\t') out += ' ';
      continue;
    }
    if (c == '\t') out += '\t';
    else if (c == '\r' && pos < text.size() && text[pos] == '\n') continue;  // the "\n" follows
    else if (line_break) out += '\n';
  }
  return out;
}

}  // namespace

std::string printable_line(std::string_view text) { return printable(text, false); }
std::string printable_text(std::string_view text) { return printable(text, true); }

}  // namespace vistrel::update
