// Filling `{name}` and `{name:fmt}` placeholders of message texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/text/text_value.h"

namespace vistrel {

// Fills every placeholder of `text` with its named value. Returns nothing when a
// placeholder names a value that was not given or is malformed, so that callers
// can show the text unfilled instead.
std::optional<std::string> format_named(std::string_view text, const TextArgs& args);

// A real number written as its shortest text that reads back exactly, with at
// least one decimal (16.0, 0.5, 29.97); large and tiny values in exponent form.
std::string shortest_real_text(double value);

// A real number with a fixed number of decimals, rounded half to even on the
// exact binary value.
std::string fixed_real_text(double value, int decimals);

}  // namespace vistrel
