/*
 * Maps output formats to their names and back through one table, so both directions agree.
 */
#include "core/records/output_format.h"

#include <array>
#include <cctype>

namespace vistrel {
namespace {

// Names must be lower case here, because the lookup lowers only the caller's text.
constexpr std::array<std::pair<OutputFormat, std::string_view>, 4> FORMAT_NAMES = {{
    {OutputFormat::jpg, "jpg"},
    {OutputFormat::png, "png"},
    {OutputFormat::gif, "gif"},
    {OutputFormat::webp, "webp"},
}};

}  // namespace

std::string_view output_format_name(OutputFormat format) {
  for (const auto& [value, name] : FORMAT_NAMES)
    if (value == format) return name;
  return "jpg";
}

std::optional<OutputFormat> output_format_from_name(std::string_view name) {
  for (const auto& [value, known] : FORMAT_NAMES) {
    // Equal lengths keep known[i] in range and rule out prefixes such as "jp".
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size(); ++i)
      same = same && std::tolower(static_cast<unsigned char>(name[i])) == known[i];
    if (same) return value;
  }
  return std::nullopt;
}

}  // namespace vistrel
