/*
 * Turns a byte count into short text by repeated division by 1024.
 */
#include "core/preview/output_result_size.h"

#include <array>

#include "core/text/format.h"

namespace vistrel {

std::string _format_output_result_size(std::uint64_t size_bytes) {
  static constexpr std::array<const char*, 4> UNITS = {"B", "KB", "MB", "GB"};
  double size = static_cast<double>(size_bytes);
  std::size_t unit = 0;
  // 1536 becomes 1.5 after one step, hence KB; the last unit has no upper bound.
  while (size >= 1024.0 && unit + 1 < UNITS.size()) {
    size /= 1024.0;
    ++unit;
  }
  if (unit == 0) return std::to_string(size_bytes) + " B";
  return fixed_real_text(size, 2) + " " + UNITS[unit];
}

}  // namespace vistrel
