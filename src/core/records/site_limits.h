// The limits a posting site sets, as one record: the presets, the manual
// limits, the active site's settings record and the per-input metadata record
// all hold these seven values, and pass them on as a whole.
#pragma once

#include <cstdint>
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

  // The frame and total size limits of an animation, or of the stills.
  std::optional<int> frame_limit_for(bool animation) const {
    return animation ? animation_frame_limit : static_frame_limit;
  }
  std::optional<double> size_limit_mb_for(bool animation) const {
    return animation ? animation_size_limit_mb : static_size_limit_mb;
  }
  // The size one animation file must fit: the animation limit, else the
  // per-file limit. A limit of zero is none.
  std::optional<double> animation_size_cap_mb() const {
    for (const auto& limit : {animation_size_limit_mb, max_file_size_mb})
      if (limit && *limit != 0) return limit;
    return std::nullopt;
  }
};

// A size limit in bytes; a limit of zero is none.
inline std::optional<std::int64_t> limit_bytes(std::optional<double> limit_mb) {
  if (!limit_mb || *limit_mb == 0) return std::nullopt;
  return static_cast<std::int64_t>(*limit_mb * BYTES_PER_MB);
}

} // namespace vistrel
