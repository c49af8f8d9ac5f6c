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

// Why a place typed into a start or end field was not taken as it stands.
enum class TrimFieldNotice {
  none,
  not_a_time,            // not seconds or h:mm:ss.mmm: the bound stays
  not_an_image_number,   // not a whole number: the bound stays
  past_input_end,        // beyond the input: set to its end (its last image)
  before_first_image,    // image 0: set to the first image
  end_not_after_start,   // at or before the start: set just after it
  start_not_before_end,  // at or after the end: set just before it
};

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
  // A bound from the text of its field (trim_field_text's forms): moved to
  // the place typed, or as near as the input and the other bound allow; left
  // where it was for text of another form. Says which of these happened.
  TrimFieldNotice type_bound(TrimBound which, std::string_view text);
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
// The place typed into a field (seconds or h:mm:ss.mmm, or an image number),
// brought inside the input, with the notice when it had to be; nothing, with
// the notice, for text of another form. A time within half a millisecond of
// the input's end is its end (the field shows milliseconds).
struct TypedPlace {
  std::optional<double> place;
  TrimFieldNotice notice = TrimFieldNotice::none;
  bool operator==(const TypedPlace&) const = default;
};
TypedPlace parse_trim_field(const TrimAxis& axis, TrimBound which, std::string_view text);

// What the dialog says beside the fields after a typed place was refused or
// moved, naming the field by its caption ("End: past the end of the input,
// so it is set to 0:00:10.000."); empty for none.
std::string trim_field_notice_text(TrimFieldNotice notice, const TrimAxis& axis, TrimBound which, double place,
                                   const Translator& translator);
// The caption of a start or end field: "Start:", or "First image:" on an image sequence's axis.
std::string trim_field_caption(const TrimAxis& axis, TrimBound which, const Translator& translator);

// Images a jump of the keyboard passes on an image sequence's axis, where a
// second of a video would be: what the preview plays in a second.
inline constexpr int IMAGES_PER_JUMP = 10;
// The place a jump back (direction -1) or forward (+1) from `place` shows: a
// second, or IMAGES_PER_JUMP images, kept inside the input.
double trim_jump_place(const TrimAxis& axis, double place, int direction);

// "0:04:00.000 / 0:05:00.000", or "Image 5 / 12": the frame shown and the input's length.
std::string trim_position_text(const TrimAxis& axis, double place, const Translator& translator);
// How much the range keeps: "Length: 0:00:03.000", or "Images: 8". The
// fields beside it show where it starts and ends.
std::string trim_length_text(const TrimAxis& axis, double start, double end, const Translator& translator);

}  // namespace vistrel
