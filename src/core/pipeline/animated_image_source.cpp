/*
 * Feeds the frames of an animated GIF or WebP into the pipeline through a single reader that is
 * opened on first use and then kept. open() counts the frames, narrows them to the asked range and
 * derives the average rate that fps() reports. Frames are numbered in two ways: within the chosen
 * span, and within the whole file as the reader counts them; input_index turns the first into the
 * second. The remaining methods word the pipeline's progress and failures as log messages.
 */
#include "core/pipeline/animated_image_source.h"

#include <algorithm>
#include <filesystem>

#include "core/analysis/letterbox_detectors.h"
#include "core/dispatch/reporter.h"
#include "core/imaging/alpha.h"
#include "core/pipeline/range_messages.h"
#include "core/platform/paths.h"
#include "core/text/format.h"

namespace vistrel {
namespace {

FrameSourceRules animation_rules() {
  FrameSourceRules rules;
  rules.duplicate_flattening = AlphaFlattening::integer_over;
  return rules;
}

void log_frame_error(Reporter& reporter, long long index, const std::exception& error) {
  reporter.log_message("log.frame_processing_error", "警告: フレーム{index}の処理エラー - {error}",
                       {{"index", index}, {"error", error.what()}});
}

}  // namespace

// Divides the number of frames by their summed display time. With a default of 10 fps, durations
// of 50 ms, 50 ms and none add up to 50 + 50 + 100 = 200 ms, so three frames give 15 fps.
double calculate_gif_webp_fps(const AnimatedImageReader& animation, FrameSpan frames, Reporter& reporter,
                              double default_fps) {
  try {
    double total_ms = 0;
    int valid = 0;
    const long long end = std::min<long long>(frames.first + frames.count, animation.frame_count());
    for (long long i = frames.first; i < end; ++i) {
      const auto duration = animation.frame_duration_ms(static_cast<int>(i));
      if (duration && *duration > 0) {
        total_ms += *duration;
        ++valid;
      } else {
        total_ms += 1000.0 / default_fps;
      }
    }
    // With no usable duration the sum holds only filler values and would merely give the default
    // back, so that case goes to the message below. An empty span ends there too, which avoids
    // dividing by zero.
    if (total_ms > 0 && valid > 0) {
      const double fps = static_cast<double>(frames.count) * 1000.0 / total_ms;
      // A single frame shown for 2000 ms comes out at 0.5 fps and so falls back to the default.
      if (fps >= 1.0 && fps <= 120.0) return fps;
      reporter.log_message("log.gif_fps_out_of_range",
                           "警告: 計算されたFPS ({fps:.2f}) が範囲外のため、デフォルト値 {default_fps}fps を使用します",
                           {{"fps", fps}, {"default_fps", default_fps}});
      return default_fps;
    }
    reporter.log_message("log.gif_duration_missing",
                         "情報: duration情報が取得できないため、デフォルト値 {default_fps}fps を使用します",
                         {{"default_fps", default_fps}});
  } catch (const std::exception& e) {
    reporter.log_message("log.gif_fps_error", "警告: FPS計算エラー ({error})。デフォルト値 {default_fps}fps を使用します",
                         {{"error", e.what()}, {"default_fps", default_fps}});
  }
  return default_fps;
}

AnimatedImageSource::AnimatedImageSource(Reporter& reporter, std::filesystem::path path, std::optional<InputRange> range)
    : IndexedFrameSource(reporter, animation_rules(), std::move(range)), path_(std::move(path)) {}

// If opening throws, reader_ stays empty and the next call tries again.
AnimatedImageReader& AnimatedImageSource::reader() {
  if (!reader_) reader_ = open_animated_image(path_);
  return *reader_;
}

// Gives false only when announce_media_range turns the range down. The span and the start times
// are stored after that point, so a refused range leaves them unset.
bool AnimatedImageSource::open() {
  AnimatedImageReader& animation = reader();
  if (!animation.is_animated())
    reporter_.log_message("log.gif_not_animated", "警告: このファイルはアニメーションではありません。静止画として1枚のみ出力します。");
  const int count = animation.is_animated() ? animation.frame_count() : 1;
  frame_count_ = count;
  FrameSpan frames{0, count};
  if (const auto& range = asked_range()) {
    std::vector<std::optional<int>> durations;
    // The durations of the whole file are needed, not just those in the range, because a frame's
    // start is the sum of the durations before it.
    for (int i = 0; i < count; ++i) durations.push_back(animation.frame_duration_ms(i));
    AnimationTimeLine line = animation_time_line(durations);
    frames = frames_inside(line.starts, *range);
    if (!announce_media_range(reporter_, *range, line.length_seconds, frames.count)) return false;
    // The starts are moved out only after frames_inside has used them; the length is a separate
    // member and is still valid on the next line.
    frame_starts_ = std::move(line.starts);
    set_span(frames, line.length_seconds);
  }
  fps_ = calculate_gif_webp_fps(animation, frames, reporter_);
  return true;
}

CropInfo AnimatedImageSource::detect_letterbox_bars() { return detect_letterbox_from_gif_webp(*this, reporter_); }

void AnimatedImageSource::announce_sampling(const SamplingPlan& plan) {
  // The {fps} placeholder carries no format of its own, so the two decimals and the unit are put
  // into the text beforehand.
  reporter_.log_message(
      "log.gif_settings_summary",
      "GIF/WebP処理設定: 総フレーム数 {frames} / 実FPS {fps} / 抽出間隔 {interval}フレーム / 出力 {estimated}枚",
      {{"frames", frame_count()}, {"fps", fixed_real_text(fps_, 2) + "fps"}, {"interval", plan.step},
       {"estimated", plan.estimated}});
}

// Compares datastart rather than data: for a crop, data points into the middle of the buffer while
// datastart still marks its beginning, so shared pixels are recognised either way. A frame that
// already has its own buffer is returned without a second copy.
cv::Mat AnimatedImageSource::output_frame(const cv::Mat& cropped, bool keep_alpha) const {
  cv::Mat frame = frame_for_output(cropped, keep_alpha);
  // The reader draws the next frame over this canvas: a frame kept with its
  // alpha must own its pixels while it waits to be written.
  return frame.datastart == cropped.datastart ? frame.clone() : frame;
}

void AnimatedImageSource::report_encoding_failure(const FrameEncodingFailure& failure) {
  if (!failure.error) {
    reporter_.log_message("log.frame_encode_failed", "警告: フレームのエンコードに失敗 {name}", {{"name", failure.name}});
    return;
  }
  // The failure counts frames within the span, so the index is converted to the file's numbering
  // before it is logged.
  log_frame_error(reporter_, input_index(failure.source_index), *failure.error);
}

void AnimatedImageSource::announce_final_frame() {
  reporter_.log_message("log.gif_final_frame_mode", "最終フレームのみモード (GIF/WebP): 総フレーム数 {count}",
                        {{"count", frame_count()}});
}

// The index is held at 0 or above, so a count of zero asks for frame 0 instead of -1. The position
// is noted before the seek and therefore stands even if the seek throws.
std::optional<cv::Mat> AnimatedImageSource::last_frame() {
  const long long last = std::max<long long>(0, frame_count() - 1);
  note_reached(last);
  return reader().seek(static_cast<int>(input_index(last)));
}

void AnimatedImageSource::report_final_frame_not_saved() {
  reporter_.log_message("log.gif_final_frame_save_error", "エラー: 最終フレームの保存に失敗しました");
}

bool AnimatedImageSource::report_final_frame_error(const std::exception& error) {
  reporter_.log_message("log.gif_final_frame_process_error", "エラー: 最終フレームの処理エラー - {error}",
                        {{"error", error.what()}});
  return true;
}

bool AnimatedImageSource::report_extraction_error(const std::exception& error) {
  reporter_.log_message("log.gif_read_error", "エラー: GIF/WebP読み込みエラー - {error}", {{"error", error.what()}});
  return true;
}

// Uses the span once open() has set one. Before that, or without a range, it opens the reader if
// need be and counts the whole file.
int AnimatedImageSource::sample_count() {
  return span() ? static_cast<int>(span()->count) : reader().frame_count();
}

// frame_starts_ is filled only by an open() with an accepted range; otherwise at() throws
// std::out_of_range.
double AnimatedImageSource::position_of(long long index) const {
  return frame_starts_.at(static_cast<std::size_t>(index));
}

// The index goes to the reader unchanged, unlike in last_frame, so it must already be in the
// file's numbering.
cv::Mat AnimatedImageSource::load(long long index) { return reader().seek(static_cast<int>(index)); }

void AnimatedImageSource::report_unreadable(long long index, const std::exception& error) {
  log_frame_error(reporter_, index, error);
}

}  // namespace vistrel
