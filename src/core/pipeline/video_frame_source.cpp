#include "core/pipeline/video_frame_source.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "core/analysis/letterbox_detectors.h"
#include "core/dispatch/reporter.h"
#include "core/imaging/decoder_log.h"
#include "core/platform/paths.h"

namespace vistrel {

VideoFrameSource::VideoFrameSource(Reporter& reporter, std::filesystem::path path)
    : FrameSource(reporter, FrameSourceRules{}), path_(std::move(path)) {}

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
  return true;
}

long long VideoFrameSource::reading_end() const { return std::min<long long>(frame_count_, MAX_FRAMES_READ); }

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
  } else if (frames_read < frame_count_) {
    reporter_.log_message("log.frame_processing_finished", "フレーム処理を終了しました（処理フレーム数: {count}）",
                          {{"count", frames_read}});
  }
}

FrameRead VideoFrameSource::reach(long long /*position*/) {
  return capture_.grab() ? FrameRead::frame : FrameRead::failed;
}

FrameRead VideoFrameSource::read(long long /*position*/, cv::Mat& frame) {
  return capture_.retrieve(frame) && !frame.empty() ? FrameRead::frame : FrameRead::failed;
}

void VideoFrameSource::report_progress(long long position) {
  const long long frames_read = position + 1;
  if (frames_read % PROGRESS_EVERY_FRAMES == 0)
    reporter_._set_progress(static_cast<double>(std::min(frames_read, frame_count_)));
  if (frames_read % PROGRESS_LOG_EVERY_FRAMES == 0)
    reporter_.log_message("log.processing_progress", "進行中... フレーム {count} を処理中", {{"count", frames_read}});
}

void VideoFrameSource::report_encoding_failure(const FrameEncodingFailure& failure) {
  reporter_.log_message("log.frame_encode_failed", "警告: フレームのエンコードに失敗 {name}", {{"name", failure.name}});
}

void VideoFrameSource::announce_final_frame() {
  reporter_.log_message("log.final_frame_mode", "最終フレームのみモード: 総フレーム数 {count}", {{"count", frame_count_}});
}

std::optional<cv::Mat> VideoFrameSource::last_frame() {
  // The reported count is an estimate and seeking is not exact: step back
  // from the end until a frame reads.
  const long long positions = std::max<long long>(1, std::min<long long>(FINAL_FRAME_POSITIONS, frame_count_));
  cv::Mat frame;
  for (long long offset = 0; offset < positions; ++offset) {
    const long long index = std::max<long long>(0, frame_count_ - 1 - offset);
    capture_.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(index));
    if (capture_.read(frame) && !frame.empty()) {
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

int VideoFrameSource::sample_count() {
  if (!capture_.isOpened() && !capture_.open(path_text(path_), cv::CAP_FFMPEG)) return 0;
  const double reported = capture_.get(cv::CAP_PROP_FRAME_COUNT);
  if (!(reported >= 1.0)) return 0;
  return static_cast<int>(std::min(reported, 2147483647.0));
}

std::optional<cv::Mat> VideoFrameSource::sample(int index) {
  cv::Mat frame;
  capture_.set(cv::CAP_PROP_POS_FRAMES, index);
  if (!capture_.read(frame) || frame.empty()) return std::nullopt;
  return frame;
}

}  // namespace vistrel
