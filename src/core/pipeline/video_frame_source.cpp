#include "core/pipeline/video_frame_source.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "core/analysis/letterbox_detectors.h"
#include "core/dispatch/reporter.h"
#include "core/imaging/decoder_log.h"
#include "core/pipeline/range_messages.h"
#include "core/platform/paths.h"
#include "core/trim/frame_positions.h"

namespace vistrel {
namespace {

constexpr double TOLERANCE = InputRange::POSITION_TOLERANCE;
// The last frame before a range's end is looked for from this far before
// the end first, then from twice as far and more.
constexpr double LAST_FRAME_LEAD_SECONDS = 1.0;

}  // namespace

VideoFrameSource::VideoFrameSource(Reporter& reporter, std::filesystem::path path, std::optional<InputRange> range)
    : FrameSource(reporter, FrameSourceRules{}), path_(std::move(path)), range_(std::move(range)) {}

bool VideoFrameSource::open_reader() {
  if (reader_open_) return true;
  if (!reader_.open(path_)) return false;
  reader_open_ = true;
  const VideoStreamFacts& facts = reader_.facts();
  fps_ = facts.fps;
  estimated_count_ = facts.frame_count.value_or(0);
  return true;
}

bool VideoFrameSource::open() {
  if (!open_reader()) {
    reporter_.log_message("log.error_video_open_failed", "エラー: 動画ファイルを開けませんでした - {path}",
                          {{"path", path_text(path_)}});
    if (const auto reason = video_open_reason(path_, reporter_.translator()))
      reporter_.log_message("log.video_open_reason", "理由: {reason}", {{"reason", *reason}});
    return false;
  }
  if (estimated_count_ <= 0) {
    // A stream written to a pipe states neither a count nor a length: its
    // packets tell them, without decoding.
    if (const auto scan = SeekingVideoReader::scan(path_)) {
      estimated_count_ = scan->frame_count;
      scanned_length_ = scan->end_seconds;
      if (!range_) exact_count_ = scan->frame_count;
    }
  }
  if (!fps_ || estimated_count_ <= 0) {
    // Without a rate no interval in seconds means anything; without a
    // single packet there is nothing to read.
    const std::string unknown = reporter_.tr("label.unknown_value", "不明");
    reporter_.log_message("log.error_invalid_video_metadata",
                          "エラー: 動画のメタデータが無効です（FPS: {fps}, フレーム数: {frames}）",
                          {{"fps", fps_ ? TextValue(*fps_) : TextValue(unknown)},
                           {"frames", estimated_count_ > 0 ? TextValue(estimated_count_) : TextValue(unknown)}});
    return false;
  }
  if (!range_) return true;
  estimated_count_ = std::max<long long>(1, constant_rate_frames_inside(estimated_count_, *fps_, *range_).count);
  if (!find_range_start()) {
    range_holds_no_frame_ = true;
    announce_media_range(reporter_, *range_, input_length(), 0);
    return false;
  }
  return announce_media_range(reporter_, *range_, input_length(), estimated_count_);
}

bool VideoFrameSource::find_range_start() {
  const bool found = range_->after_start(0.0) ? reader_.grab()
                                              : reader_.seek_to(*range_->start, TOLERANCE) && reader_.grab();
  if (!found || !range_->before_end(reader_.frame_seconds())) return false;
  first_frame_waiting_ = true;
  return true;
}

double VideoFrameSource::input_length() {
  if (const auto stated = reader_.facts().length_seconds) return *stated;
  if (!scanned_length_) {
    const auto scan = SeekingVideoReader::scan(path_);
    scanned_length_ = scan ? scan->end_seconds : 0.0;
  }
  return *scanned_length_;
}

long long VideoFrameSource::exact_frame_count() {
  if (!exact_count_) {
    const auto scan = SeekingVideoReader::scan(path_, range_ ? &*range_ : nullptr);
    exact_count_ = scan && scan->frame_count > 0 ? scan->frame_count : estimated_count_;
  }
  return *exact_count_;
}

CropInfo VideoFrameSource::detect_letterbox_bars() { return detect_letterbox(*this, reporter_); }

void VideoFrameSource::announce_sampling(const SamplingPlan& plan) {
  reporter_.log_message("log.video_settings_summary",
                        "動画処理設定: 実FPS {fps:.2f} / 抽出間隔 {interval}フレーム / 出力 {estimated}枚",
                        {{"fps", fps_.value_or(0.0)}, {"interval", plan.step}, {"estimated", plan.estimated}});
}

void VideoFrameSource::announce_reading_end(long long frames_read, bool reached_end) {
  if (frames_read >= MAX_FRAMES_READ) {
    reporter_.log_message("log.max_frame_limit_reached", "警告: 最大フレーム数制限({limit})に達したため処理を終了します。",
                          {{"limit", MAX_FRAMES_READ}});
  } else if (!reached_end) {
    reporter_.log_message("log.frame_processing_finished", "フレーム処理を終了しました（処理フレーム数: {count}）",
                          {{"count", frames_read}});
  }
}

void VideoFrameSource::note_read(double seconds, double duration) {
  // The frame read last is shown until the next one. Until it comes: no
  // shorter than the container says (a track-wide default may be too short
  // for a variable rate) nor than the frame before it was shown (timestamps
  // joined from several files may crowd together at the end), else one
  // frame of the stream's rate.
  const double before = last_read_seconds_ && seconds > *last_read_seconds_ ? seconds - *last_read_seconds_ : 0.0;
  const double shown = std::max(before, duration) > 0 ? std::max(before, duration) : 1.0 / fps_.value_or(25.0);
  if (!first_read_seconds_) first_read_seconds_ = seconds;
  last_read_seconds_ = seconds;
  read_end_seconds_ = seconds + shown;
}

FrameRead VideoFrameSource::reach(long long /*position*/) {
  at_.reset();
  if (first_frame_waiting_) {
    first_frame_waiting_ = false;
  } else if (!reader_.grab()) {
    // A file cut short or unreadable fails its reads, which end reading
    // after a few; the end of the stream ends it as it should.
    if (reader_.ended_on_error()) return FrameRead::failed;
    reached_end_ = true;
    if (first_read_seconds_) stream_end_seconds_ = read_end_seconds_;
    return FrameRead::end;
  }
  const double at = reader_.frame_seconds();
  if (range_ && !range_->before_end(at)) {
    // The first frame past the range: the last one inside is shown until it.
    reached_end_ = true;
    if (last_read_seconds_ && at > *last_read_seconds_) read_end_seconds_ = at;
    return FrameRead::past_range;
  }
  at_ = at;
  note_read(at, reader_.frame_duration_seconds());
  return FrameRead::frame;
}

std::optional<FramesSpanned> VideoFrameSource::frames_spanned() const {
  if (!first_read_seconds_) return std::nullopt;
  return FramesSpanned{*first_read_seconds_, read_end_seconds_, reached_end_};
}

FrameRead VideoFrameSource::read(long long /*position*/, cv::Mat& frame) {
  return reader_.retrieve(frame) && !frame.empty() ? FrameRead::frame : FrameRead::failed;
}

void VideoFrameSource::report_progress(long long position) {
  const long long frames_read = position + 1;
  if (frames_read % PROGRESS_EVERY_FRAMES == 0) {
    double maximum = static_cast<double>(std::max<long long>(1, estimated_count_));
    if (frames_read >= maximum) {
      // More frames than the container said: the part of the file read so
      // far tells how many more to expect.
      const double fraction = range_ ? 0.0 : reader_.read_fraction();
      maximum = std::max(static_cast<double>(frames_read + 1), fraction > 0 ? frames_read / fraction : 0.0);
    }
    if (maximum != progress_maximum_) {
      progress_maximum_ = maximum;
      reporter_._set_progress(static_cast<double>(frames_read), maximum);
    } else {
      reporter_._set_progress(static_cast<double>(frames_read));
    }
  }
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
  first_frame_waiting_ = false;
  if (range_ && range_->end) return last_frame_before(*range_->end);
  cv::Mat frame;
  if (!reader_.grab_last() || !reader_.retrieve(frame) || frame.empty()) {
    reporter_.log_message("log.final_frame_read_error", "エラー: 最終フレームの読み込みに失敗しました");
    return std::nullopt;
  }
  const double at = reader_.frame_seconds();
  if (reader_.frames_lost_after_last() > 0)
    // Frames the stream shows later did not decode (a file cut short):
    // the frame taken is an earlier one, numbered by the stream's rate.
    reporter_.log_message("log.final_frame_fallback",
                          "最終フレームの読み込みに失敗したため、直前のフレーム {index} を使用します。",
                          {{"index", std::llround(at * fps_.value_or(0.0))}});
  first_read_seconds_ = last_read_seconds_ = at;
  return frame;
}

std::optional<cv::Mat> VideoFrameSource::last_frame_before(double end) {
  // The last frame before the end is the one that a frame at or past the
  // end (or the end of the stream) follows: read from a little before the
  // end, further back while nothing lies between there and the end.
  const double start = std::max(0.0, range_->start.value_or(0.0));
  for (double lead = LAST_FRAME_LEAD_SECONDS;; lead = lead * 2 + LAST_FRAME_LEAD_SECONDS) {
    const double from = std::max(start, end - lead);
    cv::Mat last;
    std::optional<double> last_at;
    if (reader_.seek_to(from, TOLERANCE)) {
      while (reader_.grab() && range_->before_end(reader_.frame_seconds())) {
        cv::Mat frame;
        if (!reader_.retrieve(frame)) continue;
        last = frame;
        last_at = reader_.frame_seconds();
      }
    } else if (reader_.grab_last() && range_->contains(reader_.frame_seconds()) && reader_.retrieve(last)) {
      // The stream ends before `from`: its last frame is the last before the end.
      last_at = reader_.frame_seconds();
    }
    if (last_at && range_->after_start(*last_at)) {
      first_read_seconds_ = last_read_seconds_ = last_at;
      return last;
    }
    if (from <= start) break;
  }
  reporter_.log_message("log.final_frame_read_error", "エラー: 最終フレームの読み込みに失敗しました");
  return std::nullopt;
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
  // The length the container states, or the one its packets gave; the end
  // of the stream where reading met it.
  double length = reader_.facts().length_seconds.value_or(scanned_length_.value_or(0.0));
  if (stream_end_seconds_) length = *stream_end_seconds_;
  RangeUsed used = RangeUsed::of(*range_, length);
  used.first_frame = first_read_seconds_;
  used.last_frame = last_read_seconds_;
  return used;
}

int VideoFrameSource::sample_count() {
  if (!open_reader() || !fps_) return 0;
  long long count = reader_.facts().frame_count.value_or(0);
  if (count <= 0) {
    const auto scan = SeekingVideoReader::scan(path_);
    count = scan ? scan->frame_count : 0;
  }
  if (range_) count = constant_rate_frames_inside(count, *fps_, *range_).count;
  return static_cast<int>(std::min<long long>(count, INT_MAX));
}

std::optional<cv::Mat> VideoFrameSource::sample(int index) {
  if (!open_reader() || !fps_) return std::nullopt;
  // Frames a sampler asks for one after the other are read on; any other
  // is sought by the time the stream's rate gives it.
  const bool next = last_sampled_ && index == *last_sampled_ + 1;
  last_sampled_ = index;
  if (!next) {
    const double base = range_ ? std::max(0.0, range_->start.value_or(0.0)) : 0.0;
    if (!reader_.seek_to(base + index / *fps_, TOLERANCE)) return std::nullopt;
  }
  cv::Mat frame;
  if (!reader_.grab() || !reader_.retrieve(frame) || frame.empty()) return std::nullopt;
  return frame;
}

}  // namespace vistrel
