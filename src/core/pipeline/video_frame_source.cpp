#include "core/pipeline/video_frame_source.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "core/analysis/letterbox_detectors.h"
#include "core/dispatch/reporter.h"
#include "core/imaging/decoder_log.h"
#include "core/pipeline/range_messages.h"
#include "core/platform/paths.h"

namespace vistrel {
namespace {

// A seek aims this many frames before the frame it wants, so that a seek a
// frame too far (rounding, a rate that is not quite constant) still lands
// before it; each seek that lands too late backs off further.
constexpr long long SEEK_LEAD_FRAMES = 2;

}  // namespace

VideoFrameSource::VideoFrameSource(Reporter& reporter, std::filesystem::path path, std::optional<InputRange> range)
    : FrameSource(reporter, FrameSourceRules{}), path_(std::move(path)), asked_range_(std::move(range)) {}

bool VideoFrameSource::open() {
  // FFmpeg reads every container we accept; other backends only add noise for broken files.
  if (!capture_.open(path_text(path_), cv::CAP_FFMPEG) || !capture_.isOpened()) {
    reporter_.log_message("log.error_video_open_failed", "エラー: 動画ファイルを開けませんでした - {path}",
                          {{"path", path_text(path_)}});
    if (const auto reason = video_open_reason(path_, reporter_.translator()))
      reporter_.log_message("log.video_open_reason", "理由: {reason}", {{"reason", *reason}});
    return false;
  }
  fps_ = capture_.get(cv::CAP_PROP_FPS);
  const double reported_count = capture_.get(cv::CAP_PROP_FRAME_COUNT);
  frame_count_ = std::isfinite(reported_count) && reported_count < 9.0e18 ? static_cast<long long>(reported_count) : 0;
  const bool fps_known = fps_ > 0 && std::isfinite(fps_);
  if (!fps_known || frame_count_ <= 0) {
    // The container's "no value" comes back as 0, a negative or a huge
    // sentinel number; the user is told it is unknown instead.
    const std::string unknown = reporter_.tr("label.unknown_value", "不明");
    reporter_.log_message("log.error_invalid_video_metadata",
                          "エラー: 動画のメタデータが無効です（FPS: {fps}, フレーム数: {frames}）",
                          {{"fps", fps_known ? TextValue(fps_) : TextValue(unknown)},
                           {"frames", frame_count_ > 0 ? TextValue(frame_count_) : TextValue(unknown)}});
    return false;
  }
  if (!asked_range_) return true;
  place_range();
  return announce_media_range(reporter_, range_->asked, frame_count_ / fps_, range_->frame_count);
}

void VideoFrameSource::place_range() {
  Range range;
  range.asked = *asked_range_;
  const FrameSpan frames = constant_rate_frames_inside(frame_count_, fps_, range.asked);
  range.first_index = frames.first;
  range.frame_count = frames.count;
  range_ = range;
}

long long VideoFrameSource::reading_end() const {
  // A ranged reading ends at its end by the frames' times; the reported
  // count bounds it as it bounds a whole reading.
  const long long remaining = frame_count_ - (range_ ? range_->first_index : 0);
  return std::min<long long>(remaining, MAX_FRAMES_READ);
}

CropInfo VideoFrameSource::detect_letterbox_bars() { return detect_letterbox(*this, reporter_); }

void VideoFrameSource::announce_sampling(const SamplingPlan& plan) {
  reporter_.log_message("log.video_settings_summary",
                        "動画処理設定: 実FPS {fps:.2f} / 抽出間隔 {interval}フレーム / 出力 {estimated}枚",
                        {{"fps", fps_}, {"interval", plan.step}, {"estimated", plan.estimated}});
}

void VideoFrameSource::announce_reading_end(long long frames_read) {
  if (frames_read >= MAX_FRAMES_READ) {
    reporter_.log_message("log.max_frame_limit_reached", "警告: 最大フレーム数制限({limit})に達したため処理を終了します。",
                          {{"limit", MAX_FRAMES_READ}});
  } else if (frames_read < frame_count() && !(range_ && range_->ended)) {
    reporter_.log_message("log.frame_processing_finished", "フレーム処理を終了しました（処理フレーム数: {count}）",
                          {{"count", frames_read}});
  }
}

double VideoFrameSource::next_frame_seconds() {
  // The time OpenCV gives; a frame without one (the decoder's last frames,
  // drained at the end of the file, come back as 0) follows the frame before
  // it by one frame of the reported rate, since times only go forward.
  double at = std::max(0.0, capture_.get(cv::CAP_PROP_POS_MSEC) / 1000.0);
  if (range_->previous_seconds && at <= *range_->previous_seconds) at = *range_->previous_seconds + 1.0 / fps_;
  range_->previous_seconds = at;
  return at;
}

bool VideoFrameSource::seek_before(double seconds, long long index) {
  long long lead = SEEK_LEAD_FRAMES;
  bool sought = false;
  while (true) {
    const long long target = index - lead;
    range_->previous_seconds.reset();
    if (target <= 0) {
      if (sought) capture_.set(cv::CAP_PROP_POS_FRAMES, 0.0);
      return false;
    }
    // OpenCV seeks to the keyframe before and decodes forward to the target.
    capture_.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(target));
    sought = true;
    if (capture_.grab()) {
      // Past the first frame, a time of 0 is no time at all.
      const double at = capture_.get(cv::CAP_PROP_POS_MSEC) / 1000.0;
      if (at > 0 && at < seconds - InputRange::POSITION_TOLERANCE) {
        range_->previous_seconds = at;
        return true;
      }
    }
    // Landed at or past the time (a rate that is not constant, a seek that
    // rounds up), on a frame without a time, or on one that does not read:
    // the frame before it is unknown.
    lead = lead * 4 + static_cast<long long>(std::ceil(fps_));
  }
}

FrameRead VideoFrameSource::reach(long long /*position*/) {
  if (!range_) return capture_.grab() ? FrameRead::frame : FrameRead::failed;
  if (!range_->sought) {
    range_->sought = true;
    if (range_->first_index > 0) {
      auto seeker = std::make_unique<SeekingVideoReader>();
      if (seeker->open(path_)) {
        if (!seeker->seek_to(*range_->asked.start, InputRange::POSITION_TOLERANCE)) {
          range_->ended = true;  // the video ends before the start
          return FrameRead::past_range;
        }
        seeker_ = std::move(seeker);
        capture_.release();
      } else {
        seek_before(*range_->asked.start, range_->first_index);
      }
    }
  }
  // Frames are decoded in presentation order: once one stands at or after
  // the start, every later one does.
  double at = 0;
  do {
    if (seeker_) {
      if (!seeker_->grab()) return FrameRead::failed;
      at = seeker_->frame_seconds();
    } else {
      if (!capture_.grab()) return FrameRead::failed;
      at = next_frame_seconds();
    }
  } while (!range_->asked.after_start(at));
  if (!range_->asked.before_end(at)) {
    range_->ended = true;
    return FrameRead::past_range;
  }
  if (!range_->first_read_seconds) range_->first_read_seconds = at;
  range_->last_read_seconds = at;
  return FrameRead::frame;
}

FrameRead VideoFrameSource::read(long long /*position*/, cv::Mat& frame) {
  const bool read = seeker_ ? seeker_->retrieve(frame) : capture_.retrieve(frame);
  return read && !frame.empty() ? FrameRead::frame : FrameRead::failed;
}

void VideoFrameSource::report_progress(long long position) {
  const long long frames_read = position + 1;
  if (frames_read % PROGRESS_EVERY_FRAMES == 0)
    reporter_._set_progress(static_cast<double>(std::min(frames_read, frame_count())));
  if (frames_read % PROGRESS_LOG_EVERY_FRAMES == 0)
    reporter_.log_message("log.processing_progress", "進行中... フレーム {count} を処理中", {{"count", frames_read}});
}

void VideoFrameSource::report_encoding_failure(const FrameEncodingFailure& failure) {
  reporter_.log_message("log.frame_encode_failed", "警告: フレームのエンコードに失敗 {name}", {{"name", failure.name}});
}

void VideoFrameSource::announce_final_frame() {
  reporter_.log_message("log.final_frame_mode", "最終フレームのみモード: 総フレーム数 {count}", {{"count", frame_count()}});
}

std::optional<cv::Mat> VideoFrameSource::last_frame() {
  if (range_ && range_->asked.end) return last_frame_before_end();
  // The reported count is an estimate and seeking is not exact: step back
  // from the end until a frame reads.
  const long long positions = std::max<long long>(1, std::min<long long>(FINAL_FRAME_POSITIONS, frame_count_));
  cv::Mat frame;
  for (long long offset = 0; offset < positions; ++offset) {
    const long long index = std::max<long long>(0, frame_count_ - 1 - offset);
    capture_.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(index));
    if (capture_.read(frame) && !frame.empty()) {
      if (range_) {
        // The last frames may come without a time: then the reported rate tells it.
        const double reported = capture_.get(cv::CAP_PROP_POS_MSEC) / 1000.0;
        const double at = reported > 0 ? reported : static_cast<double>(index) / fps_;
        if (!range_->asked.after_start(at)) break;
        range_->first_read_seconds = range_->last_read_seconds = at;
      }
      if (offset > 0)
        reporter_.log_message("log.final_frame_fallback",
                              "最終フレームの読み込みに失敗したため、直前のフレーム {index} を使用します。",
                              {{"index", index}});
      return frame;
    }
    frame.release();
  }
  reporter_.log_message("log.final_frame_read_error", "エラー: 最終フレームの読み込みに失敗しました");
  return std::nullopt;
}

std::optional<cv::Mat> VideoFrameSource::last_frame_before_end() {
  // The last frame before the end is the one a frame at or past the end (or
  // the end of the file) follows: from a frame before the end, read on.
  const double end = *range_->asked.end;
  cv::Mat last;
  cv::Mat next;
  std::optional<double> last_at;
  if (seek_before(end, range_->first_index + range_->frame_count) && capture_.retrieve(last) && !last.empty())
    last_at = range_->previous_seconds;
  while (capture_.read(next) && !next.empty()) {
    const double at = next_frame_seconds();
    if (!range_->asked.before_end(at)) break;
    std::swap(last, next);
    last_at = at;
  }
  if (!last_at || !range_->asked.after_start(*last_at)) {
    reporter_.log_message("log.final_frame_read_error", "エラー: 最終フレームの読み込みに失敗しました");
    return std::nullopt;
  }
  range_->first_read_seconds = range_->last_read_seconds = last_at;
  return last;
}

void VideoFrameSource::report_final_frame_not_saved() {
  reporter_.log_message("log.final_frame_save_error", "エラー: 最終フレームの保存に失敗しました");
}

bool VideoFrameSource::report_extraction_error(const std::exception& error) {
  if (dynamic_cast<const cv::Exception*>(&error) || dynamic_cast<const std::invalid_argument*>(&error)) {
    reporter_.log_message("log.error_extraction_settings",
                          "エラー: 処理設定の検証またはフレーム読み込みで失敗しました - {error}", {{"error", error.what()}});
  } else {
    reporter_.log_message("log.error_video_processing_unexpected",
                          "エラー: 動画ファイル処理中に予期しない問題が発生しました - {error}", {{"error", error.what()}});
  }
  return true;
}

std::optional<RangeUsed> VideoFrameSource::range_used() const {
  if (!range_) return std::nullopt;
  RangeUsed used = RangeUsed::of(range_->asked, frame_count_ / fps_);
  used.first_frame = range_->first_read_seconds;
  used.last_frame = range_->last_read_seconds;
  return used;
}

int VideoFrameSource::sample_count() {
  if (!capture_.isOpened() && !capture_.open(path_text(path_), cv::CAP_FFMPEG)) return 0;
  const double reported = capture_.get(cv::CAP_PROP_FRAME_COUNT);
  if (!(reported >= 1.0)) return 0;
  if (asked_range_ && !range_) {
    // Sampling on its own, before any reading: the range's frames by the reported rate.
    fps_ = capture_.get(cv::CAP_PROP_FPS);
    frame_count_ = static_cast<long long>(std::min(reported, 2147483647.0));
    if (!(fps_ > 0 && std::isfinite(fps_))) return 0;
    place_range();
  }
  if (range_) return static_cast<int>(std::min<long long>(range_->frame_count, 2147483647));
  return static_cast<int>(std::min(reported, 2147483647.0));
}

std::optional<cv::Mat> VideoFrameSource::sample(int index) {
  cv::Mat frame;
  const long long first = range_ ? range_->first_index : 0;
  capture_.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(first + index));
  if (!capture_.read(frame) || frame.empty()) return std::nullopt;
  return frame;
}

}  // namespace vistrel
