/*
 * Works out how long each frame shows. A kept clip length comes before the custom rate, which
 * comes before the automatic one. _compute_frame_delays either spreads the kept length over the
 * frames in whole units or repeats the single duration derived from the rate. Results depend on
 * the arguments alone.
 */
#include "core/encoding/animation_timing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/imaging/gif_writer.h"

namespace vistrel {

double _compute_auto_animation_fps(const FrameRateBasis& basis, std::optional<long long> frame_count) {
  const long long count = std::max<long long>(1, frame_count.value_or(basis.extracted > 0 ? basis.extracted : 1));
  const double source_fps = basis.source_fps.value_or(0.0);
  const double interval = static_cast<double>(std::max<long long>(1, basis.frame_interval.value_or(1)));

  // 300 frames need 300 / 15 = 20 fps. With a 60 fps source sampled at every 4th frame the sampled
  // rate is only 15, so 20 stands.
  double rate = std::max(AUTO_ANIMATION_MIN_FPS, count / AUTO_ANIMATION_SOFT_MAX_DURATION_SECONDS);
  if (source_fps > 0) {
    rate = std::max(rate, basis.sampled_fps.value_or(source_fps / interval));  // the sampled rate
    // Applied after the minimum, so a 5 fps source gives 5 rather than 8.
    rate = std::min(rate, source_fps);
  }
  rate = std::min(rate, AUTO_ANIMATION_MAX_FPS);
  // Only a source slower than 1 fps gets here with less than 1, and it is raised to 1.
  return std::max(1.0, rate);
}

namespace {

long long frames_of(const FrameRateBasis& basis, std::optional<long long> frame_count) {
  return std::max<long long>(1, frame_count.value_or(basis.extracted > 0 ? basis.extracted : 1));
}

// The kept length in whole units, at least the shortest frame for each frame.
long long kept_length_units(double seconds, long long frames, DelayUnit unit) {
  // The enum's value is the number of milliseconds in one unit, so the shortest frame comes to 20
  // units in milliseconds and 2 in centiseconds. Ten frames of a 0.1 s clip therefore get 200 ms,
  // not 100.
  const double unit_ms = static_cast<double>(static_cast<int>(unit));
  const long long length = std::llround(seconds * 1000.0 / unit_ms);
  const long long shortest = std::llround(std::ceil(MIN_FRAME_DURATION_MS / unit_ms));
  return std::max(length, shortest * frames);
}

}  // namespace

double _compute_animation_fps(const FrameRateBasis& basis, std::optional<long long> frame_count) {
  if (const auto length = basis.kept_length_seconds()) {
    const long long frames = frames_of(basis, frame_count);
    const long long length_ms = kept_length_units(*length, frames, DelayUnit::milliseconds);
    // The length is at least 20 ms a frame, so the divisor is never zero and the rate never
    // exceeds 50. Ten frames over 2.5 s give 4 fps.
    return static_cast<double>(frames) * 1000.0 / static_cast<double>(length_ms);
  }
  if (basis.fps_override && *basis.fps_override > 0) return static_cast<double>(*basis.fps_override);
  return _compute_auto_animation_fps(basis, frame_count);
}

int _compute_frame_duration_ms(const FrameRateBasis& basis, std::optional<long long> frame_count) {
  const double rate = _compute_animation_fps(basis, frame_count);
  // 30 fps gives 33 ms; a rate that is not positive and finite falls back to 100 ms.
  const double duration = rate > 0 && std::isfinite(rate) ? std::nearbyint(1000.0 / rate) : 100.0;
  return std::max(MIN_FRAME_DURATION_MS, static_cast<int>(duration));
}

std::vector<int> _compute_frame_delays(const FrameRateBasis& basis, long long frame_count, DelayUnit unit) {
  const long long frames = std::max<long long>(1, frame_count);
  const auto count = static_cast<std::size_t>(frames);
  const std::optional<double> length = basis.kept_length_seconds();
  if (!length) {
    const int duration_ms = _compute_frame_duration_ms(basis, frames);
    return std::vector<int>(count, unit == DelayUnit::centiseconds ? gif_delay_centiseconds(duration_ms) : duration_ms);
  }
  // Frame i ends where i + 1 frames' share of the length ends, rounded
  // down: the rounding never piles up, and the last frame ends exactly at
  // the length.
  const long long total = kept_length_units(*length, frames, unit);
  std::vector<int> delays(count);
  // A total of 10 units over 3 frames has ends at 3, 6 and 10, so the delays are 3, 3 and 4.
  for (long long i = 0; i < frames; ++i)
    delays[static_cast<std::size_t>(i)] = static_cast<int>(total * (i + 1) / frames - total * i / frames);
  return delays;
}

double animation_seconds(const std::vector<int>& delays, DelayUnit unit) {
  // The 0LL start value makes the sum run in long long rather than int.
  const long long units = std::accumulate(delays.begin(), delays.end(), 0LL);
  return static_cast<double>(units) * static_cast<int>(unit) / 1000.0;
}

}  // namespace vistrel
