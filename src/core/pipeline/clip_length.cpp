#include "core/pipeline/clip_length.h"

#include <algorithm>

namespace vistrel {

std::optional<double> clip_length_seconds(const InputMetadata& record, FpsMode fps_mode) {
  if (fps_mode == FPS_MODE_FINAL_FRAME || !record.source_fps || *record.source_fps <= 0) return std::nullopt;
  if (record.reached_limit && record.frame_limit) {
    // Reading stopped at the frame limit: the frames sampled (duplicates
    // too) cover only the start, one sampling period each.
    const double sampled_fps = record.sampled_fps.value_or(
        *record.source_fps / static_cast<double>(std::max<long long>(1, record.frame_interval.value_or(1))));
    if (sampled_fps > 0) return static_cast<double>(*record.frame_limit) / sampled_fps;
    return std::nullopt;
  }
  if (record.duration && *record.duration > 0) return record.duration;
  return std::nullopt;
}

}  // namespace vistrel
