// The output formats, as the run and every record that names one hold them.
#pragma once

#include <optional>
#include <string_view>

namespace vistrel {

enum class OutputFormat { jpg, png, gif, webp };

// "jpg", "png", "gif", "webp".
std::string_view output_format_name(OutputFormat format);
// The format of a name in any case; nothing for another name.
std::optional<OutputFormat> output_format_from_name(std::string_view name);
inline bool is_animation_format(OutputFormat format) {
  return format == OutputFormat::gif || format == OutputFormat::webp;
}

}  // namespace vistrel
