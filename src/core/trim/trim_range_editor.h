// The range the trim dialog edits for one input, on the input's axis
// (trim_preview.h): its two bounds kept in order and inside the input, the
// texts of the start and end fields and what may be typed into them, and the
// range it stores. A frame is inside when it stands at or after the start and
// before the end, so the end lies just after the last frame kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/input_range.h"
#include "core/text/tr.h"
#include "core/trim/trim_preview.h"

namespace vistrel {

enum class TrimBound { start, end };

class TrimRangeEditor {
 public:
  // The whole input, or the stored range brought inside it.
  void set_axis(const TrimAxis& axis, const std::optional<InputRange>& stored);
  bool has_axis() const { return has_axis_; }
  const TrimAxis& axis() const { return axis_; }

  double start() const { return start_; }
  double end() const { return end_; }
  double bound(TrimBound which) const { return which == TrimBound::start ? start_ : end_; }
  // A bound moved to `place`, kept inside the input and at least one frame
  // step from the other bound: a handle never passes the other one.
  void set_bound(TrimBound which, double place);
  // The end just after the frame shown at `place`, so that it is the last one kept.
  void set_end_after(double place);
  void reset() { start_ = 0, end_ = axis_.length; }

  // The range to store: nothing when it is the whole input.
  std::optional<InputRange> range() const;

  // The distance a bound keeps from the other: an image, a video frame of the
  // reported rate, or a millisecond of an animation.
  double min_gap() const;

 private:
  TrimAxis axis_;
  bool has_axis_ = false;
  double start_ = 0;
  double end_ = 0;
};

// What a start or end field shows: a time ("0:04:00.000") on a time axis; on
// an image sequence's axis the number of the first image kept (start) or of
// the last one (end), counted from 1.
std::string trim_field_text(const TrimAxis& axis, TrimBound which, double place);
// The place typed into a field: seconds or h:mm:ss.mmm, or an image number.
// Nothing for text of another form or a place outside the input; a time
// within half a millisecond of the input's end is its end (the field shows
// milliseconds).
std::optional<double> parse_trim_field(const TrimAxis& axis, TrimBound which, std::string_view text);

// "0:04:00.000 / 0:05:00.000", or "Image 5 / 12": the frame shown and the input's length.
std::string trim_position_text(const TrimAxis& axis, double place, const Translator& translator);
// How much the range keeps: "Length: 0:00:03.000", or "Images: 8". The
// fields beside it show where it starts and ends.
std::string trim_length_text(const TrimAxis& axis, double start, double end, const Translator& translator);

}  // namespace vistrel
