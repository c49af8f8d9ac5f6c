/*
 * Keeps the two bounds of a trimmed range on one input's axis and turns them into field texts,
 * notices and a range to store. Apart from a reset, a bound moves through set_bound, which clamps
 * it against the other one, so the order of two moves can matter. Typed text is first limited to
 * the input by parse_trim_field, then type_bound reports whether the other bound held it back. The
 * axis has to be set first, since it gives the limits, the gap and the image or time form.
 */
#include "core/trim/trim_range_editor.h"

#include <algorithm>
#include <cmath>

#include "core/text/time_text.h"

namespace vistrel {
namespace {

// The fields show milliseconds: a time typed as shown lands this close to the place it shows.
constexpr double FIELD_ROUNDING = 0.0005;

}  // namespace

void TrimRangeEditor::set_axis(const TrimAxis& axis, const std::optional<InputRange>& stored) {
  axis_ = axis;
  has_axis_ = true;
  // Needs the new axis_ in place, because it puts the end at axis_.length.
  reset();
  if (!stored) return;
  // The end goes first, while the start is still 0, so a stored pair in the wrong order keeps its
  // end: 8 to 6 gives an end of 6 and a start one gap before it.
  if (stored->end) set_bound(TrimBound::end, *stored->end);
  if (stored->start) set_bound(TrimBound::start, *stored->start);
}

double TrimRangeEditor::min_gap() const {
  if (axis_.images) return 1.0;
  // An input shorter than one frame gets its whole length as the gap, so the bounds still fit: at
  // 25 fps the gap is 0.04, but 0.02 for a length of 0.02.
  if (axis_.fps && *axis_.fps > 0) return std::min(1.0 / *axis_.fps, axis_.length);
  return std::min(0.001, axis_.length);
}

void TrimRangeEditor::set_bound(TrimBound which, double place) {
  const double gap = min_gap();
  if (axis_.images) place = std::round(place);
  // The inner max keeps the upper limit from falling below 0, as std::clamp needs its limits in
  // order. At 25 fps with the end at 5, a start of 7 becomes 4.96.
  if (which == TrimBound::start) start_ = std::clamp(place, 0.0, std::max(0.0, end_ - gap));
  else end_ = std::clamp(place, std::min(axis_.length, start_ + gap), axis_.length);
}

void TrimRangeEditor::set_end_after(double place) {
  // The next frame's place when the file tells where frames stand; a video
  // steps by its reported rate.
  double after = axis_.length;
  if (!axis_.positions.empty()) {
    // The search needs positions in ascending order. The tolerance skips the shown frame itself
    // when place lies a hair before its entry: with frames at 0, 0.04 and 0.08, place 0.04 gives
    // 0.08. After the last frame the end stays at the input's length.
    const auto next = std::upper_bound(axis_.positions.begin(), axis_.positions.end(),
                                       place + InputRange::POSITION_TOLERANCE);
    if (next != axis_.positions.end()) after = *next;
  } else if (axis_.fps && *axis_.fps > 0) {
    after = std::min(axis_.length, place + 1.0 / *axis_.fps);
  }
  set_bound(TrimBound::end, after);
}

// With 12 images and the end at 5, typing 8 as the first image parses to place 7, is clamped to 4,
// and returns start_not_before_end instead of the parser's notice.
TrimFieldNotice TrimRangeEditor::type_bound(TrimBound which, std::string_view text) {
  const TypedPlace typed = parse_trim_field(axis_, which, text);
  if (!typed.place) return typed.notice;
  set_bound(which, *typed.place);
  // Held back by the other bound: that says more than where the place was.
  if (std::abs(bound(which) - *typed.place) > InputRange::POSITION_TOLERANCE)
    return which == TrimBound::start ? TrimFieldNotice::start_not_before_end : TrimFieldNotice::end_not_after_start;
  return typed.notice;
}

std::optional<InputRange> TrimRangeEditor::range() const {
  if (!has_axis_) return std::nullopt;
  InputRange range;
  // A bound within the tolerance of its edge is left unset, and set_axis reads an unset bound as
  // that edge.
  if (start_ > InputRange::POSITION_TOLERANCE) range.start = start_;
  if (end_ < axis_.length - InputRange::POSITION_TOLERANCE) range.end = end_;
  if (!range.limits()) return std::nullopt;
  return range;
}

// With images 3 to 5 kept, the bounds are 2 and 5 and the fields show 3 and 5.
std::string trim_field_text(const TrimAxis& axis, TrimBound which, double place) {
  if (!axis.images) return format_time_text(place);
  // Image n stands at n - 1; the end lies just after the last image kept.
  const long long number = std::llround(place) + (which == TrimBound::start ? 1 : 0);
  return std::to_string(number);
}

TypedPlace parse_trim_field(const TrimAxis& axis, TrimBound which, std::string_view text) {
  const std::optional<double> typed = parse_time_text(text);
  if (axis.images) {
    // The comparison with floor refuses fractions such as 2.5 rather than rounding them.
    if (!typed || *typed != std::floor(*typed)) return {std::nullopt, TrimFieldNotice::not_an_image_number};
    TypedPlace result{*typed};
    if (*typed < 1) result = {1.0, TrimFieldNotice::before_first_image};
    if (*typed > axis.length) result = {axis.length, TrimFieldNotice::past_input_end};
    // Image n stands at n - 1; the end lies just after the last image kept.
    if (which == TrimBound::start) *result.place -= 1;
    return result;
  }
  if (!typed) return {std::nullopt, TrimFieldNotice::not_a_time};
  // This test has to come before the next one, which a time past the end would also pass. With a
  // length of 10.0004, a typed 10.000 gives 10.0004 without a notice.
  if (*typed > axis.length + FIELD_ROUNDING) return {axis.length, TrimFieldNotice::past_input_end};
  if (*typed > axis.length - FIELD_ROUNDING) return {axis.length};
  return {*typed};
}

std::string trim_field_caption(const TrimAxis& axis, TrimBound which, const Translator& translator) {
  if (axis.images)
    return which == TrimBound::start ? translator.tr("label.trim_first_image", "最初の画像:")
                                     : translator.tr("label.trim_last_image", "最後の画像:");
  return which == TrimBound::start ? translator.tr("label.trim_start", "開始:") : translator.tr("label.trim_end", "終了:");
}

// The value quoted as the new setting is made from place, so this expects the bound as it stands
// after the move.
std::string trim_field_notice_text(TrimFieldNotice notice, const TrimAxis& axis, TrimBound which, double place,
                                   const Translator& translator) {
  const TextArgs args{{"field", trim_field_caption(axis, which, translator)},
                      {"value", trim_field_text(axis, which, place)},
                      {"count", std::llround(axis.length)}};
  const Translator& tr = translator;
  switch (notice) {
    case TrimFieldNotice::none: return {};
    case TrimFieldNotice::not_a_time:
      return tr.tr("hint.trim_not_a_time", "{field} 時間として読めません。秒（12.5）または h:mm:ss.mmm で入力してください。", args);
    case TrimFieldNotice::not_an_image_number:
      return tr.tr("hint.trim_not_an_image_number", "{field} 画像番号として読めません。1～{count}の整数で入力してください。", args);
    case TrimFieldNotice::past_input_end:
      return axis.images ? tr.tr("hint.trim_past_last_image", "{field} 画像は{count}枚です。{value}にしました。", args)
                         : tr.tr("hint.trim_past_input_end", "{field} 入力の終わりを過ぎています。{value}にしました。", args);
    case TrimFieldNotice::before_first_image:
      return tr.tr("hint.trim_before_first_image", "{field} 画像番号は1から始まります。{value}にしました。", args);
    case TrimFieldNotice::end_not_after_start:
      return axis.images ? tr.tr("hint.trim_last_before_first", "{field} 最後の画像は最初の画像より前にできません。{value}にしました。", args)
                         : tr.tr("hint.trim_end_not_after_start", "{field} 終了は開始より後にしてください。{value}にしました。", args);
    case TrimFieldNotice::start_not_before_end:
      return axis.images ? tr.tr("hint.trim_first_after_last", "{field} 最初の画像は最後の画像より後にできません。{value}にしました。", args)
                         : tr.tr("hint.trim_start_not_before_end", "{field} 開始は終了より前にしてください。{value}にしました。", args);
  }
  return {};
}

double trim_jump_place(const TrimAxis& axis, double place, int direction) {
  // The last image stands at length - 1, so with 12 images a forward jump from 5 stops at 11. The
  // max keeps the limits in order for an empty axis.
  if (axis.images) return std::clamp(std::round(place) + direction * IMAGES_PER_JUMP, 0.0, std::max(0.0, axis.length - 1));
  return std::clamp(place + direction * 1.0, 0.0, axis.length);
}

std::string trim_position_text(const TrimAxis& axis, double place, const Translator& translator) {
  if (axis.images)
    return translator.tr("label.trim_shown_image", "画像 {number} / {count}",
                         {{"number", std::llround(place) + 1}, {"count", std::llround(axis.length)}});
  return format_time_text(place) + " / " + format_time_text(axis.length);
}

// Images are counted from the rounded bounds: 2 to 5 is 3 images. Bounds in the wrong order count
// as zero.
std::string trim_length_text(const TrimAxis& axis, double start, double end, const Translator& translator) {
  if (axis.images)
    return translator.tr("label.trim_image_count", "画像: {count}枚",
                         {{"count", std::max(0LL, std::llround(end) - std::llround(start))}});
  return translator.tr("label.trim_length", "長さ: {duration}", {{"duration", format_time_text(std::max(0.0, end - start))}});
}

}  // namespace vistrel
