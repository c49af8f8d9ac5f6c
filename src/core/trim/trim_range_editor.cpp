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
  reset();
  if (!stored) return;
  if (stored->end) set_bound(TrimBound::end, *stored->end);
  if (stored->start) set_bound(TrimBound::start, *stored->start);
}

double TrimRangeEditor::min_gap() const {
  if (axis_.images) return 1.0;
  if (axis_.fps && *axis_.fps > 0) return std::min(1.0 / *axis_.fps, axis_.length);
  return std::min(0.001, axis_.length);
}

void TrimRangeEditor::set_bound(TrimBound which, double place) {
  const double gap = min_gap();
  if (axis_.images) place = std::round(place);
  if (which == TrimBound::start) start_ = std::clamp(place, 0.0, std::max(0.0, end_ - gap));
  else end_ = std::clamp(place, std::min(axis_.length, start_ + gap), axis_.length);
}

void TrimRangeEditor::set_end_after(double place) {
  // The next frame's place when the file tells where frames stand; a video
  // steps by its reported rate.
  double after = axis_.length;
  if (!axis_.positions.empty()) {
    const auto next = std::upper_bound(axis_.positions.begin(), axis_.positions.end(),
                                       place + InputRange::POSITION_TOLERANCE);
    if (next != axis_.positions.end()) after = *next;
  } else if (axis_.fps && *axis_.fps > 0) {
    after = std::min(axis_.length, place + 1.0 / *axis_.fps);
  }
  set_bound(TrimBound::end, after);
}

std::optional<InputRange> TrimRangeEditor::range() const {
  if (!has_axis_) return std::nullopt;
  InputRange range;
  if (start_ > InputRange::POSITION_TOLERANCE) range.start = start_;
  if (end_ < axis_.length - InputRange::POSITION_TOLERANCE) range.end = end_;
  if (!range.limits()) return std::nullopt;
  return range;
}

std::string trim_field_text(const TrimAxis& axis, TrimBound which, double place) {
  if (!axis.images) return format_time_text(place);
  // Image n stands at n - 1; the end lies just after the last image kept.
  const long long number = std::llround(place) + (which == TrimBound::start ? 1 : 0);
  return std::to_string(number);
}

std::optional<double> parse_trim_field(const TrimAxis& axis, TrimBound which, std::string_view text) {
  if (axis.images) {
    const auto number = parse_time_text(text);
    if (!number || *number != std::floor(*number) || *number < 1 || *number > axis.length) return std::nullopt;
    return which == TrimBound::start ? *number - 1 : *number;
  }
  const auto seconds = parse_time_text(text);
  if (!seconds || *seconds > axis.length + FIELD_ROUNDING) return std::nullopt;
  if (*seconds > axis.length - FIELD_ROUNDING) return axis.length;
  return *seconds;
}

std::string trim_position_text(const TrimAxis& axis, double place, const Translator& translator) {
  if (axis.images)
    return translator.tr("label.trim_shown_image", "画像 {number} / {count}",
                         {{"number", std::llround(place) + 1}, {"count", std::llround(axis.length)}});
  return format_time_text(place) + " / " + format_time_text(axis.length);
}

std::string trim_length_text(const TrimAxis& axis, double start, double end, const Translator& translator) {
  if (axis.images)
    return translator.tr("label.trim_image_count", "画像: {count}枚",
                         {{"count", std::max(0LL, std::llround(end) - std::llround(start))}});
  return translator.tr("label.trim_length", "長さ: {duration}", {{"duration", format_time_text(std::max(0.0, end - start))}});
}

}  // namespace vistrel
