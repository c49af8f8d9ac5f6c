// One frame rate and one frame duration for every frame of an animation.
#pragma once

#include <optional>

#include "core/records/input_metadata.h"

namespace vistrel {

inline constexpr double AUTO_ANIMATION_SOFT_MAX_DURATION_SECONDS = 15.0;
inline constexpr double AUTO_ANIMATION_MIN_FPS = 8.0;
inline constexpr double AUTO_ANIMATION_MAX_FPS = 30.0;

// The automatic rate: the sampled rate of the extracted frames, at least 8 fps
// and fast enough to play in about 15 s, never above the source or 30 fps.
// `frame_count` is the number of frames the animation really holds
// (`extracted` when absent).
double _compute_auto_animation_fps(const InputMetadata& record, std::optional<long long> frame_count = std::nullopt);
// The custom rate when one is set, else the automatic one.
double _compute_animation_fps(const InputMetadata& record, std::optional<long long> frame_count = std::nullopt);
// 1000 / rate, rounded half to even, at least 20 ms.
int _compute_frame_duration_ms(const InputMetadata& record, std::optional<long long> frame_count = std::nullopt);

}  // namespace vistrel
