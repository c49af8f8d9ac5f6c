#include "core/trim/frame_positions.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

double display_duration_ms(std::optional<int> duration_ms) {
  return duration_ms && *duration_ms > 0 ? *duration_ms : 1000.0 / DEFAULT_ANIMATION_INPUT_FPS;
}

AnimationTimeLine animation_time_line(const std::vector<std::optional<int>>& durations_ms) {
  AnimationTimeLine line;
  line.starts.reserve(durations_ms.size());
  // Summed in milliseconds, which are whole, so that a start is the exact
  // quotient of its milliseconds and compares equal to the same time typed.
  double elapsed_ms = 0;
  for (const auto& duration : durations_ms) {
    line.starts.push_back(elapsed_ms / 1000.0);
    elapsed_ms += display_duration_ms(duration);
  }
  line.length_seconds = elapsed_ms / 1000.0;
  return line;
}

FrameSpan frames_inside(const std::vector<double>& positions, const InputRange& range) {
  const auto first = std::find_if(positions.begin(), positions.end(), [&](double p) { return range.after_start(p); });
  const auto end = std::find_if(first, positions.end(), [&](double p) { return !range.before_end(p); });
  return {first - positions.begin(), end - first};
}

FrameSpan images_inside(long long image_count, const InputRange& range) {
  return constant_rate_frames_inside(image_count, 1.0, range);
}

FrameSpan constant_rate_frames_inside(long long frame_count, double fps, const InputRange& range) {
  // The first frame standing at or after `seconds`, by the same tolerance as InputRange.
  const auto first_at = [&](double seconds) -> long long {
    if (seconds <= 0) return 0;
    const double index = std::ceil((seconds - InputRange::POSITION_TOLERANCE) * fps);
    return index < static_cast<double>(frame_count) ? static_cast<long long>(index) : frame_count;
  };
  const long long count = std::max(0LL, frame_count);
  const long long first = std::min(first_at(range.start.value_or(0.0)), count);
  const long long end = range.end ? std::clamp(first_at(*range.end), first, count) : count;
  return {first, end - first};
}

}  // namespace vistrel
