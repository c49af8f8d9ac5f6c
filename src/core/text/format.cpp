// Placeholder filling for message texts. Only the formats the messages use are
// understood: none, `.Nf` (fixed decimals), `.N%` (per cent with decimals), `d`
// and `s`; anything else counts as malformed and leaves the text unfilled.
#include "core/text/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vistrel {
namespace {

// The format a field asks for after its colon: ".1%" in "{bottom:.1%}".
struct FieldFormat {
  enum class Kind { None, Fixed, Percent, Decimal, Text } kind = Kind::None;
  // Used when "f" or "%" comes without a precision: "{x:f}" shows 2.5 as 2.500000.
  int precision = 6;
};

// Nothing means malformed, which is distinct from an empty format: that yields Kind::None and
// succeeds. "d" and "s" must stand alone, so ".2d" is refused by the switch below.
std::optional<FieldFormat> parse_field_format(std::string_view text) {
  FieldFormat out;
  if (text.empty()) return out;
  if (text == "d") {
    out.kind = FieldFormat::Kind::Decimal;
    return out;
  }
  if (text == "s") {
    out.kind = FieldFormat::Kind::Text;
    return out;
  }
  std::size_t pos = 0;
  if (text[0] == '.') {
    pos = 1;
    int precision = 0;
    const std::size_t digits_start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      precision = precision * 10 + (text[pos] - '0');
      // Checked after each digit, so the int cannot overflow on a long run of digits, and the
      // result fits the buffer in fixed_real_text.
      if (precision > 100) return std::nullopt;
      ++pos;
    }
    if (pos == digits_start) return std::nullopt;
    out.precision = precision;
  }
  // Exactly one type letter must be left. ".2" has none and "10f" has a width in front, so both
  // are refused; this also keeps text[pos] in range below.
  if (pos + 1 != text.size()) return std::nullopt;
  switch (text[pos]) {
    case 'f':
    case 'F':
      out.kind = FieldFormat::Kind::Fixed;
      return out;
    case '%':
      out.kind = FieldFormat::Kind::Percent;
      return out;
    default:
      return std::nullopt;
  }
}

std::optional<double> as_real(const TextValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value.storage())) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value.storage())) return *d;
  return std::nullopt;
}

// Gives nothing when the value's type does not suit the format: text under Fixed or Percent, a
// real under Decimal, a number under Text. Whole numbers are accepted by Fixed and Percent,
// widened by as_real.
std::optional<std::string> render(const TextValue& value, const FieldFormat& format) {
  const auto& storage = value.storage();
  switch (format.kind) {
    case FieldFormat::Kind::None:
      if (const auto* i = std::get_if<std::int64_t>(&storage)) return std::to_string(*i);
      if (const auto* d = std::get_if<double>(&storage)) return shortest_real_text(*d);
      return std::get<std::string>(storage);
    case FieldFormat::Kind::Text:
      if (const auto* s = std::get_if<std::string>(&storage)) return *s;
      return std::nullopt;
    case FieldFormat::Kind::Decimal:
      if (const auto* i = std::get_if<std::int64_t>(&storage)) return std::to_string(*i);
      return std::nullopt;
    case FieldFormat::Kind::Fixed: {
      auto real = as_real(value);
      if (!real) return std::nullopt;
      return fixed_real_text(*real, format.precision);
    }
    case FieldFormat::Kind::Percent: {
      auto real = as_real(value);
      if (!real) return std::nullopt;
      // Scaled before rounding: 0.125 under ".1%" becomes 12.5 and then "12.5%".
      return fixed_real_text(*real * 100.0, format.precision) + "%";
    }
  }
  return std::nullopt;
}

// The first match wins if a name is given twice. The pointer refers into args and is valid only as
// long as they are.
const TextValue* find_arg(const TextArgs& args, std::string_view name) {
  for (const auto& [key, value] : args)
    if (key == name) return &value;
  return nullptr;
}

std::string non_finite_text(double value) {
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::string fixed_real_text(double value, int decimals) {
  if (!std::isfinite(value)) return non_finite_text(value);
  // 309 integer digits at most, a sign, a point and the decimals (at most 100).
  char buf[512];
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, result.ptr);
}

std::string shortest_real_text(double value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back to the same value; the
  // scientific form makes them easy to take apart. 29.97 gives "2.997e+01", hence digits 2997,
  // exponent 1 and point 2.
  auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));

  std::string sign;
  if (!sci.empty() && sci[0] == '-') {
    sign = "-";
    sci.remove_prefix(1);
  }
  const auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos))
    if (c != '.') digits.push_back(c);
  const int exponent = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
  // Position of the decimal point relative to the first digit: 0.d1d2... x 10^point.
  const int point = exponent + 1;

  std::string out = sign;
  // 0.0001 has point -3 and stays plain, 0.00001 has point -4 and becomes "1e-05". At the upper
  // end 1e15 (point 16) is written out, 1e16 becomes "1e+16".
  if (point <= -4 || point > 16) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exp_text;
  }
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // 16 has as many digits as its point says; 100 is digit 1 with point 3 and gets two zeros. The
    // ".0" marks both as reals.
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

// One pass from left to right; filled-in values are not scanned again, so braces inside them stay
// as they are. Any malformed placeholder drops what was built so far.
std::optional<std::string> format_named(std::string_view text, const TextArgs& args) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '}') {
      if (i + 1 < text.size() && text[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      return std::nullopt;  // a lone closing brace
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    // The first closing brace ends the field, so doubled braces are not recognised inside one.
    const auto close = text.find('}', i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view field = text.substr(i + 1, close - i - 1);
    if (field.find('{') != std::string_view::npos) return std::nullopt;
    const auto colon = field.find(':');
    const std::string_view name = field.substr(0, colon);
    const std::string_view format_text =
        colon == std::string_view::npos ? std::string_view{} : field.substr(colon + 1);
    // Refuses unnamed fields such as "{}" and conversions such as "{x!r}".
    if (name.empty() || name.find('!') != std::string_view::npos) return std::nullopt;
    const TextValue* value = find_arg(args, name);
    if (!value) return std::nullopt;
    const auto format = parse_field_format(format_text);
    if (!format) return std::nullopt;
    auto rendered = render(*value, *format);
    if (!rendered) return std::nullopt;
    out += *rendered;
    i = close + 1;
  }
  return out;
}

}  // namespace vistrel
