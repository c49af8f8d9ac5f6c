// Small text helpers shared by the parsers: blanks, case, UTF-8 validity.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

bool is_blank(char c);
std::string_view trim(std::string_view text);
std::string ascii_lower(std::string_view text);
bool iequals(std::string_view a, std::string_view b);
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);
// Splits at "\n", "\r\n" and "\r"; a final line break does not add an empty line.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace vistrel
