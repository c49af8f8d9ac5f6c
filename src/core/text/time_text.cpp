/*
 * Converts between typed times and seconds. parse_time_text splits the trimmed text at its colons
 * and reads the fields from the right: seconds, then minutes, then hours, summed into one total.
 * format_time_text goes the other way through a whole number of milliseconds.
 */
#include "core/text/time_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/text/numbers.h"
#include "core/text/strings.h"

namespace vistrel {
namespace {

// The digits before the fraction: a whole number without sign or blanks.
std::optional<long long> clock_field(std::string_view field) {
  // At most nine digits, so value stays below 10^9 and cannot overflow. The empty check refuses
  // "1:" and ":30".
  if (field.empty() || field.size() > 9) return std::nullopt;
  long long value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Seconds with an optional fraction, digits only: no sign, exponent or blanks.
std::optional<double> seconds_field(std::string_view field) {
  const auto point = field.find('.');
  const std::string_view whole = field.substr(0, point);
  // A digit is required before the point: ".5" is refused here although parse_real_number would
  // take it.
  if (!clock_field(whole)) return std::nullopt;
  if (point != std::string_view::npos) {
    const std::string_view fraction = field.substr(point + 1);
    if (fraction.empty() || !clock_field(fraction)) return std::nullopt;
  }
  return parse_real_number(field);
}

}  // namespace

std::optional<double> parse_time_text(std::string_view text) {
  const std::string_view trimmed = trim(text);
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const auto colon = trimmed.find(':', start);
    fields.push_back(trimmed.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (fields.size() > 3) return std::nullopt;
  const auto seconds = seconds_field(fields.back());
  if (!seconds) return std::nullopt;
  double total = *seconds;
  if (fields.size() > 1) {
    // The limit applies only after a colon: "90" is 90 seconds, "1:90" is refused.
    if (*seconds >= 60) return std::nullopt;
    const auto minutes = clock_field(fields[fields.size() - 2]);
    // Minutes are free when they lead: "90:00" gives 5400, "1:90:00" nothing.
    if (!minutes || (fields.size() == 3 && *minutes >= 60)) return std::nullopt;
    total += 60.0 * static_cast<double>(*minutes);
    if (fields.size() == 3) {
      const auto hours = clock_field(fields[0]);
      if (!hours) return std::nullopt;
      total += 3600.0 * static_cast<double>(*hours);
    }
  }
  if (!std::isfinite(total) || total > MAX_TIME_SECONDS) return std::nullopt;
  return total;
}

std::string format_time_text(double seconds) {
  // Rounding comes before the split so that it carries: 59.9996 becomes 60000 ms and
  // "0:01:00.000", not 60 seconds. Negative input is clamped to zero.
  const long long total_ms = std::llround(std::max(0.0, std::min(seconds, MAX_TIME_SECONDS)) * 1000.0);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", total_ms / 3600000, total_ms / 60000 % 60,
                total_ms / 1000 % 60, total_ms % 1000);
  return text;
}

}  // namespace vistrel
