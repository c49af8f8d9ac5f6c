/*
 * Splits version texts into lists of digit strings and compares the lists number by number. Since
 * the numbers stay text, none can overflow. _version_parts does all the reading; the validity test
 * and the comparison both rest on it, so they accept the same forms.
 */
#include "core/update/version_rule.h"

#include <algorithm>

namespace vistrel::update {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// "007" gives "7" and "000" gives "0", so a zero part keeps one digit.
std::string without_leading_zeros(std::string_view digits) {
  const auto first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string("0") : std::string(digits.substr(first));
}

// -1, 0 or 1 for two numbers written without leading zeros.
int compare_numbers(const std::string& a, const std::string& b) {
  // Without leading zeros the longer number is the greater ("10" over "9"); at equal length, text
  // order is number order.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::string strip_leading_v(std::string_view version) {
  const auto first = version.find_first_not_of('v');
  return first == std::string_view::npos ? std::string() : std::string(version.substr(first));
}

std::optional<std::vector<std::string>> _version_parts(std::string_view value) {
  while (!value.empty() && is_space(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_space(value.back())) value.remove_suffix(1);
  while (!value.empty() && (value.front() == 'v' || value.front() == 'V')) value.remove_prefix(1);

  std::vector<std::string_view> raw;
  std::size_t start = 0;
  while (true) {
    const auto dot = value.find('.', start);
    const std::string_view part = value.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty text, "1..2" and "1." all yield an empty part and are refused here.
    if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    raw.push_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }

  std::vector<std::string> numbers;
  // The width is taken before zeros are stripped: "1.05" reads as 1, 0, 5, while "1.5" stays 1, 5
  // and "1.5.10" stays 1, 5, 10.
  if (raw.size() == 2 && raw[1].size() == 2) {
    numbers = {without_leading_zeros(raw[0]), std::string(1, raw[1][0]), std::string(1, raw[1][1])};
  } else {
    for (std::string_view part : raw) numbers.push_back(without_leading_zeros(part));
  }
  return numbers;
}

bool is_version_text(std::string_view value) {
  return value.size() <= MAX_VERSION_CHARS && _version_parts(value).has_value();
}

bool _is_newer_version(std::string_view latest, std::string_view current) {
  const auto a = _version_parts(latest);
  const auto b = _version_parts(current);
  if (!a || !b) return false;
  const std::size_t n = std::max(a->size(), b->size());
  for (std::size_t i = 0; i < n; ++i) {
    // Either branch yields a temporary string, which the reference keeps alive for this pass. For
    // "1.6" against "1.51" the first parts tie and 6 beats 5.
    const std::string& x = i < a->size() ? (*a)[i] : std::string("0");
    const std::string& y = i < b->size() ? (*b)[i] : std::string("0");
    if (const int c = compare_numbers(x, y); c != 0) return c > 0;
  }
  return false;
}

}  // namespace vistrel::update
