/*
 * Each function logs one line about a range and returns whether the input has anything in it: the
 * part in use with true, an error with false. The caller has already worked out which frames or
 * images lie inside; the code here only words the result.
 */
#include "core/pipeline/range_messages.h"

#include <algorithm>
#include <cmath>

#include "core/dispatch/reporter.h"
#include "core/text/time_text.h"

namespace vistrel {

bool announce_media_range(Reporter& reporter, const InputRange& range, double length_seconds,
                          long long frames_inside) {
  // A range without a start begins at 0.
  const std::string start = format_time_text(range.start.value_or(0.0));
  if (frames_inside <= 0) {
    const std::string length = format_time_text(length_seconds);
    // An open end has no time to print, so the other message names only the start.
    if (range.end) {
      reporter.log_message("log.range_outside_input",
                           "エラー: 範囲 {start} ～ {end} にこの入力のフレームがありません（入力の長さ {length}）。",
                           {{"start", start}, {"end", format_time_text(*range.end)}, {"length", length}});
    } else {
      reporter.log_message("log.range_start_beyond_input",
                           "エラー: 範囲の開始 {start} 以降にこの入力のフレームがありません（入力の長さ {length}）。",
                           {{"start", start}, {"length", length}});
    }
    return false;
  }
  // The end is cut to the input's length: a range from 5 to 60 seconds on a 20-second clip is
  // announced as ending at 20.
  const double end = range.end ? std::min(*range.end, length_seconds) : length_seconds;
  reporter.log_message("log.range_applied", "範囲 {start} ～ {end} を使用します。",
                       {{"start", start}, {"end", format_time_text(end)}});
  return true;
}

bool announce_image_range(Reporter& reporter, const InputRange& range, long long image_count, FrameSpan images) {
  if (images.count <= 0) {
    // Image n stands at n - 1: the range's bounds as the user numbers images.
    const long long first = static_cast<long long>(std::llround(range.start.value_or(0.0))) + 1;
    // No 1 is added here, because the end bound is exclusive: start 9 and end 12 mean images 10 to
    // 12. An open end shows the image count.
    const long long last = range.end ? static_cast<long long>(std::llround(*range.end)) : image_count;
    reporter.log_message("log.range_outside_images",
                         "エラー: 画像は {count}枚のため、{first}～{last}枚目の範囲に画像がありません。",
                         {{"count", image_count}, {"first", first}, {"last", last}});
    return false;
  }
  // A span with first 2 and count 3 is shown as images 3 to 5.
  reporter.log_message("log.range_applied_images", "{count}枚中 {first}～{last}枚目の画像を使用します。",
                       {{"count", image_count}, {"first", images.first + 1}, {"last", images.first + images.count}});
  return true;
}

}  // namespace vistrel
