#include "core/platform/variable_expansion.h"

#include <cstdlib>
#include <optional>

namespace vistrel::platform {
namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::optional<std::string> variable(const std::string& name) {
  if (name.empty()) return std::nullopt;
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The reference starting at text[at] ('$' or '%'): its value, or nothing
// when it is not expanded; `next` is set to the first character after it.
std::optional<std::string> reference_at(std::string_view text, std::size_t at, std::size_t& next) {
  next = at + 1;
  if (text[at] == '%') {
    const auto close = text.find('%', at + 1);
    if (close == std::string_view::npos || close == at + 1) return std::nullopt;
    auto value = variable(std::string(text.substr(at + 1, close - at - 1)));
    if (value) next = close + 1;
    return value;
  }
  std::size_t start = at + 1;
  std::size_t end = start;
  const bool braced = start < text.size() && text[start] == '{';
  if (braced) {
    const auto close = text.find('}', start + 1);
    if (close == std::string_view::npos) return std::nullopt;
    start += 1;
    end = close;
  } else {
    while (end < text.size() && is_name_char(text[end])) ++end;
  }
  // A reference that stays as written is passed over whole.
  next = braced ? end + 1 : end;
  return variable(std::string(text.substr(start, end - start)));
}

}  // namespace

std::string expand_variables(std::string_view text, VariableSyntax syntax) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c != '$' && !(c == '%' && syntax == VariableSyntax::dollar_and_percent)) {
      out += c;
      ++i;
      continue;
    }
    std::size_t next = i;
    if (const auto value = reference_at(text, i, next)) out += *value;
    else out += text.substr(i, next - i);
    i = next;
  }
  return out;
}

}  // namespace vistrel::platform
