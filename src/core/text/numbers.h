// Reading numbers typed by users or stored in files.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vistrel {

// A whole number: optional blanks, an optional sign, decimal digits. No fraction,
// no exponent; nothing on overflow.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

// A finite real number in decimal notation with optional sign, fraction and
// exponent ("2.5", "-1e3", ".5"); surrounding blanks allowed.
std::optional<double> parse_real_number(std::string_view text);

}  // namespace vistrel
