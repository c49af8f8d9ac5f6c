// One frame rate and one frame duration for every frame of an animation.
#pragma once

#include <optional>

namespace vistrel {

inline constexpr double AUTO_ANIMATION_SOFT_MAX_DURATION_SECONDS = 15.0;
inline constexpr double AUTO_ANIMATION_MIN_FPS = 8.0;
inline constexpr double AUTO_ANIMATION_MAX_FPS = 30.0;

// What an animation's rate follows: how its frames were sampled from the
// source, and the user's custom rate.
struct FrameRateBasis {
  std::optional<double> source_fps;
  std::optional<long long> frame_interval;
  // The rate of the frames taken, from their own times, where the step alone
  // does not tell it (a variable frame rate, frames taken every N seconds);
  // it stands for source_fps / frame_interval.
  std::optional<double> sampled_fps;
  int extracted = 0;  // frames taken from the source
  std::optional<int> fps_override;
};

// The automatic rate: the sampled rate of the extracted frames, at least 8 fps
// and fast enough to play in about 15 s, never above the source or 30 fps.
// `frame_count` is the number of frames the animation really holds
// (`extracted` when absent).
double _compute_auto_animation_fps(const FrameRateBasis& basis, std::optional<long long> frame_count = std::nullopt);
// The custom rate when one is set, else the automatic one.
double _compute_animation_fps(const FrameRateBasis& basis, std::optional<long long> frame_count = std::nullopt);
// 1000 / rate, rounded half to even, at least 20 ms.
int _compute_frame_duration_ms(const FrameRateBasis& basis, std::optional<long long> frame_count = std::nullopt);

}  // namespace vistrel
