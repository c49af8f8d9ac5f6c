// Environment variables named in a path as the user typed it. The platforms
// spell references differently, but read each spelling the same way, so the
// expansion is written once and each platform says which spellings it knows.
#pragma once

#include <string>
#include <string_view>

namespace vistrel::platform {

enum class VariableSyntax {
  dollar,              // $NAME and ${NAME}
  dollar_and_percent,  // also %NAME%, as Windows writes them
};

// `text` with every reference to a set variable replaced by its value, in one
// pass (a value is never expanded again). A reference to a variable that is
// not set, an empty name and an unclosed brace or percent stay as written.
std::string expand_variables(std::string_view text, VariableSyntax syntax);

}  // namespace vistrel::platform
