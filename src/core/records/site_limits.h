// The limits a posting site sets, as one record: the presets, the manual
// limits, the active site's settings record and the per-input metadata record
// all hold these seven values, and pass them on as a whole.
#pragma once

#include <optional>

namespace vistrel {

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
