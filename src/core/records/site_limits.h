// The limits a posting site sets, as one record: the presets, the manual
// limits, the active site's settings record and the per-input metadata record
// all hold these seven values, and pass them on as a whole.
#pragma once

#include <optional>

namespace vistrel {

// Sizes are megabytes of 1024 x 1024 bytes, as the limits, the logs and the
// summaries state them.
inline constexpr double BYTES_PER_MB = 1024.0 * 1024.0;

struct SiteLimits {
  std::optional<int> static_frame_limit;
  std::optional<int> animation_frame_limit;
  std::optional<double> static_size_limit_mb;
  std::optional<double> animation_size_limit_mb;
  std::optional<double> max_file_size_mb;
  std::optional<int> max_width;
  std::optional<int> max_height;
};

} // namespace vistrel
