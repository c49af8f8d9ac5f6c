// How long each frame of an animation shows: one rate for all frames, or,
// when the animation keeps its clip's length, that length shared by the
// frames it keeps.
#pragma once

#include <optional>
#include <vector>

namespace vistrel {

inline constexpr double AUTO_ANIMATION_SOFT_MAX_DURATION_SECONDS = 15.0;
inline constexpr double AUTO_ANIMATION_MIN_FPS = 8.0;
inline constexpr double AUTO_ANIMATION_MAX_FPS = 30.0;
// Viewers show a shorter frame for 100 ms or so instead: no frame is shorter.
inline constexpr int MIN_FRAME_DURATION_MS = 20;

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
  // How long the part of the input that the frames stand for plays, in
  // seconds; absent where the input has no time of its own (an image
  // sequence).
  std::optional<double> clip_seconds;
  // The frames an animation keeps share the clip's length, however many
  // the fitting keeps, instead of playing at a rate; the custom rate gives
  // way.
  bool keep_clip_length = false;

  // The length the frames share: the clip's, when it is kept and known.
  std::optional<double> kept_length_seconds() const {
    if (keep_clip_length && clip_seconds && *clip_seconds > 0) return clip_seconds;
    return std::nullopt;
  }
};

// The unit a file counts display times in.
enum class DelayUnit { milliseconds = 1, centiseconds = 10 };

// The automatic rate: the sampled rate of the extracted frames, at least 8 fps
// and fast enough to play in about 15 s, never above the source or 30 fps.
// `frame_count` is the number of frames the animation really holds
// (`extracted` when absent).
double _compute_auto_animation_fps(const FrameRateBasis& basis, std::optional<long long> frame_count = std::nullopt);
// The frames per second of the kept length when it is kept, else the custom
// rate when one is set, else the automatic one.
double _compute_animation_fps(const FrameRateBasis& basis, std::optional<long long> frame_count = std::nullopt);
// 1000 / rate, rounded half to even, at least 20 ms.
int _compute_frame_duration_ms(const FrameRateBasis& basis, std::optional<long long> frame_count = std::nullopt);

// Each frame's display time, in `unit`, for an animation of `frame_count`
// frames (at least one). At a rate every frame shows for
// _compute_frame_duration_ms. With the clip's length kept, the length in
// whole units is spread over the frames, which differ by one unit at most,
// so that they add up to the length rounded to the unit; a clip too short
// to give each frame 20 ms lasts 20 ms a frame instead.
std::vector<int> _compute_frame_delays(const FrameRateBasis& basis, long long frame_count, DelayUnit unit);

// What the delays of one animation add up to, in seconds.
double animation_seconds(const std::vector<int>& delays, DelayUnit unit);

}  // namespace vistrel
