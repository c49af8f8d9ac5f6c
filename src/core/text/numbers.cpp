/*
 * Turns text into whole or real numbers, giving nothing for input that is not a number from end to
 * end. Both parsers trim blanks, drop a leading plus and check the characters themselves before
 * std::from_chars converts. The full length must then be consumed, so trailing leftovers are
 * refused.
 */
#include "core/text/numbers.h"

#include <charconv>
#include <cmath>

#include "core/text/strings.h"

namespace vistrel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// from_chars takes "-" but not "+"; drops one leading "+" unless another sign follows.
std::optional<std::string_view> without_plus(std::string_view text) {
  if (text.empty() || text.front() != '+') return text;
  text.remove_prefix(1);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::int64_t> parse_whole_number(std::string_view text) {
  const auto unsigned_text = without_plus(trim(text));
  if (!unsigned_text) return std::nullopt;
  text = *unsigned_text;
  // The minus stays in text for from_chars; only the check skips it. A lone sign or blank input
  // leaves no digits and gives nothing.
  const std::string_view digits = (!text.empty() && text.front() == '-') ? text.substr(1) : text;
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (!is_digit(c)) return std::nullopt;
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // With the digits already checked, only overflow can fail here: 9223372036854775808 is one too
  // large.
  if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_real_number(std::string_view text) {
  const auto unsigned_text = without_plus(trim(text));
  if (!unsigned_text) return std::nullopt;
  text = *unsigned_text;
  const std::string_view body = (!text.empty() && text.front() == '-') ? text.substr(1) : text;
  // from_chars also reads "inf", "nan" and hexadecimal forms; only plain decimal
  // notation is a number here.
  if (body.empty() || !(is_digit(body.front()) || body.front() == '.')) return std::nullopt;
  bool any_digit = false;
  for (char c : body) {
    if (is_digit(c)) any_digit = true;
    else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') return std::nullopt;
  }
  if (!any_digit) return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1.2.3" passes the character check but stops after "1.2"; "1e400" is out of range.
  if (ec != std::errc{} || ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace vistrel
