// Walking UTF-8 text by code point, for the few places that must see
// characters rather than bytes (natural ordering of names, dropped paths).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vistrel {

// The code point starting at `pos`; `pos` moves past it. A byte that does not
// start a valid sequence gives U+FFFD and counts as one byte, so any text can
// be walked to its end (callers keep the original bytes where they copy text).
char32_t next_code_point(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t code_point);

// White space as Unicode defines it (blank, tab, line breaks, no-break space,
// the ideographic space ...).
bool is_unicode_space(char32_t code_point);

}  // namespace vistrel
