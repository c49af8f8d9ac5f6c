// The part of an input that a run uses: the user's in and out points.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vistrel {

// A start and an end on the input's own axis: seconds of presentation time
// for a video or animation; for an image sequence, images in natural order,
// image n standing at n - 1. A frame is inside when it stands at or after the
// start and before the end. An absent start is the input's beginning, an
// absent end its end.
struct InputRange {
  std::optional<double> start;
  std::optional<double> end;

  bool operator==(const InputRange&) const = default;
  // Yes when the range leaves out some part of any input.
  bool limits() const { return (start && *start > 0) || end.has_value(); }
  // Positions within a microsecond of a bound count as on it: a frame time
  // summed or scaled in floating point lands a hair beside the typed time.
  bool after_start(double position) const { return !start || position >= *start - POSITION_TOLERANCE; }
  bool before_end(double position) const { return !end || position < *end - POSITION_TOLERANCE; }
  bool contains(double position) const { return after_start(position) && before_end(position); }

  static constexpr double POSITION_TOLERANCE = 1e-6;
};

// Ranges by input key: the keys of manual crops (a media path, or the set of
// an image sequence's images), so that an input's crop and range go together.
using InputRangeMap = std::map<std::string, InputRange>;

// What a run took of a ranged input, for its summary and the output pane,
// on the axis of InputRange.
struct RangeUsed {
  // The range as it applied to the input: its start (0 when none was set)
  // and its end (the input's own end when none was set or it lies beyond).
  double start = 0;
  double end = 0;
  // Where the first and the last frame read inside it stand; absent when
  // no frame was read.
  std::optional<double> first_frame;
  std::optional<double> last_frame;
  bool image_sequence = false;  // positions count images, not seconds

  static RangeUsed of(const InputRange& range, double input_end) {
    RangeUsed used;
    used.start = range.start.value_or(0.0);
    used.end = range.end && *range.end < input_end ? *range.end : input_end;
    return used;
  }
};

}  // namespace vistrel
