#include "core/encoding/animation_timing.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

double _compute_auto_animation_fps(const FrameRateBasis& basis, std::optional<long long> frame_count) {
  const long long count = std::max<long long>(1, frame_count.value_or(basis.extracted > 0 ? basis.extracted : 1));
  const double source_fps = basis.source_fps.value_or(0.0);
  const double interval = static_cast<double>(std::max<long long>(1, basis.frame_interval.value_or(1)));

  double rate = std::max(AUTO_ANIMATION_MIN_FPS, count / AUTO_ANIMATION_SOFT_MAX_DURATION_SECONDS);
  if (source_fps > 0) {
    rate = std::max(rate, basis.sampled_fps.value_or(source_fps / interval));  // the sampled rate
    rate = std::min(rate, source_fps);
  }
  rate = std::min(rate, AUTO_ANIMATION_MAX_FPS);
  return std::max(1.0, rate);
}

double _compute_animation_fps(const FrameRateBasis& basis, std::optional<long long> frame_count) {
  if (basis.fps_override && *basis.fps_override > 0) return static_cast<double>(*basis.fps_override);
  return _compute_auto_animation_fps(basis, frame_count);
}

int _compute_frame_duration_ms(const FrameRateBasis& basis, std::optional<long long> frame_count) {
  const double rate = _compute_animation_fps(basis, frame_count);
  const double duration = rate > 0 && std::isfinite(rate) ? std::nearbyint(1000.0 / rate) : 100.0;
  return std::max(20, static_cast<int>(duration));
}

}  // namespace vistrel
