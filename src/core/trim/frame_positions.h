// Where the frames of an input stand on its axis, and which of them a range
// keeps: the first frame at or after the start, up to the last before the end.
#pragma once

#include <optional>
#include <vector>

#include "core/records/input_range.h"

namespace vistrel {

// The rate assumed for an animation whose frames carry no usable duration.
inline constexpr double DEFAULT_ANIMATION_INPUT_FPS = 10.0;

// How long an animation frame is shown: its own duration when it has one
// above 0, else 1000 / DEFAULT_ANIMATION_INPUT_FPS ms, as the average frame
// rate counts it.
double display_duration_ms(std::optional<int> duration_ms);

// Each frame's start in seconds (the sum of the display times before it),
// and the end of the last one.
struct AnimationTimeLine {
  std::vector<double> starts;
  double length_seconds = 0;
};
AnimationTimeLine animation_time_line(const std::vector<std::optional<int>>& durations_ms);

// Frames first .. first + count - 1 of an input; count 0 when none is inside.
struct FrameSpan {
  long long first = 0;
  long long count = 0;
  bool operator==(const FrameSpan&) const = default;
};
// Among frames standing at `positions` (ascending).
FrameSpan frames_inside(const std::vector<double>& positions, const InputRange& range);
// Among `image_count` images, image i standing at i.
FrameSpan images_inside(long long image_count, const InputRange& range);
// Among `frame_count` frames of a constant rate, frame i standing at i / fps.
FrameSpan constant_rate_frames_inside(long long frame_count, double fps, const InputRange& range);

}  // namespace vistrel
