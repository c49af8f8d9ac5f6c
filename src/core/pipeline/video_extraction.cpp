#include "core/pipeline/video_extraction.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <opencv2/videoio.hpp>

#include "core/pipeline/frame_limit.h"
#include "core/dispatch/reporter.h"
#include "core/records/crop_info.h"
#include "core/analysis/duplicate_detection.h"
#include "core/encoding/still_encoding.h"
#include "core/pipeline/frame_files.h"
#include "core/pipeline/run_context.h"
#include "core/platform/file_writing.h"
#include "core/platform/paths.h"
#include "core/text/numbers.h"
#include "core/text/strings.h"

namespace vistrel {
namespace {

long long ceil_div(long long a, long long b) { return (a + b - 1) / b; }

// Frames waiting to be encoded: enough to keep every worker busy while the
// next frames decode, few enough to keep memory flat.
std::size_t frames_in_flight(const ThreadPool& pool) { return pool.size() * 2 + 2; }

struct VideoFacts {
  double fps = 0;
  long long frame_count = 0;
};

std::optional<InputMetadata> extract_final_frame(RunContext& context, cv::VideoCapture& capture,
                                                 const VideoFacts& video, const FrameNaming& naming,
                                                 const CropInfo& crop, const FrameLimitDecision& decision,
                                                 bool is_animation_output) {
  Reporter& reporter = context.reporter;
  reporter.log_message("log.final_frame_mode", "最終フレームのみモード: 総フレーム数 {count}",
                       {{"count", video.frame_count}});
  _log_limit_summary(reporter, decision.limit_sources, decision.frame_limit);

  const long long positions = std::max<long long>(1, std::min<long long>(FINAL_FRAME_POSITIONS, video.frame_count));
  cv::Mat frame;
  for (long long offset = 0; offset < positions; ++offset) {
    const long long index = std::max<long long>(0, video.frame_count - 1 - offset);
    capture.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(index));
    if (capture.read(frame) && !frame.empty()) {
      if (offset > 0)
        reporter.log_message("log.final_frame_fallback",
                             "最終フレームの読み込みに失敗したため、直前のフレーム {index} を使用します。",
                             {{"index", index}});
      break;
    }
    frame.release();
  }
  if (frame.empty()) {
    reporter.log_message("log.final_frame_read_error", "エラー: 最終フレームの読み込みに失敗しました");
    return std::nullopt;
  }

  const std::string name = naming.final_name();
  auto [ok, bytes] = imencode_with_settings("." + naming.extension, _crop_pil_image_by_ratio(frame, crop), context.settings,
                                            is_animation_output);
  if (!ok) {
    reporter.log_message("log.final_frame_save_error", "エラー: 最終フレームの保存に失敗しました");
    return std::nullopt;
  }
  const auto path = naming.folder / path_from_text(name);
  write_file_bytes(path, bytes);

  const double full = static_cast<double>(std::max<long long>(1, video.frame_count));
  reporter._set_progress(full, full);

  MetadataInputs inputs;
  inputs.paths = {path_text(path)};
  inputs.source_fps = video.fps;
  inputs.total_frames = video.frame_count;
  inputs.frame_interval = std::max<long long>(1, video.frame_count);
  inputs.extracted = 1;
  inputs.estimated = 1;
  inputs.duration = video.frame_count / video.fps;
  inputs.is_animation_output = is_animation_output;
  InputMetadata record = _build_metadata(std::move(inputs), decision, context.settings);
  record.frames_read = 1;
  return record;
}

}  // namespace

std::optional<long long> interval_step(std::string_view interval_text, IntervalUnit unit, double fps) {
  const auto number = parse_real_number(interval_text);
  if (!number || *number <= 0) return std::nullopt;
  double raw = unit == IntervalUnit::frame ? *number : *number * fps;
  // Beyond any frame count: only the first frame is due.
  constexpr double largest = 9.0e18;
  if (!(raw < largest)) raw = largest;
  return std::max<long long>(1, static_cast<long long>(raw));
}

std::optional<InputMetadata> extract_frames_from_video(RunContext& context, const std::string& video_path,
                                                       const std::string& base_name, const CropInfo& crop,
                                                       DuplicateContext* duplicates) {
  Reporter& reporter = context.reporter;
  const ProcessingSettings& settings = context.settings;
  cv::VideoCapture capture;  // released when this returns, whatever happened
  try {
    // FFmpeg reads every container we accept; other backends only add noise for broken files.
    if (!capture.open(video_path, cv::CAP_FFMPEG) || !capture.isOpened()) {
      reporter.log_message("log.error_video_open_failed", "エラー: 動画ファイルを開けませんでした - {path}",
                           {{"path", video_path}});
      return std::nullopt;
    }
    VideoFacts video;
    video.fps = capture.get(cv::CAP_PROP_FPS);
    const double reported_count = capture.get(cv::CAP_PROP_FRAME_COUNT);
    video.frame_count = std::isfinite(reported_count) && reported_count < 9.0e18
                            ? static_cast<long long>(reported_count)
                            : 0;
    if (!(video.fps > 0) || !std::isfinite(video.fps) || video.frame_count <= 0) {
      reporter.log_message("log.error_invalid_video_metadata",
                           "エラー: 動画のメタデータが無効です（FPS: {fps}, フレーム数: {frames}）",
                           {{"fps", video.fps}, {"frames", video.frame_count}});
      return std::nullopt;
    }

    const std::string output_format(output_format_name(settings.output_format));
    const bool is_animation_output = output_format == "gif" || output_format == "webp";
    const FrameLimitDecision decision =
        _determine_frame_limit(is_animation_output, settings, context.translator(), &reporter);
    const bool site_optimize = decision.site_settings.has_value();
    const std::string video_name = path_text(path_from_text(video_path).filename());
    FrameNaming naming;
    naming.folder = context.final_output_path;
    naming.base_name = base_name;
    naming.use_video_name = settings.use_video_name;
    naming.extension = is_animation_output ? "png" : (output_format == "png" ? "png" : "jpg");

    if (settings.fps_mode == FPS_MODE_FINAL_FRAME) {
      auto record = extract_final_frame(context, capture, video, naming, crop, decision, is_animation_output);
      if (record) _attach_inline_duplicate_summary(*record, duplicates);
      return record;
    }

    long long step = 1;
    if (site_optimize && decision.frame_limit) {
      step = video.frame_count > *decision.frame_limit ? ceil_div(video.frame_count, *decision.frame_limit) : 1;
    } else if (auto parsed = interval_step(settings.frame_interval_value, settings.interval_unit, video.fps)) {
      step = *parsed;
    } else {
      reporter.log_message("log.invalid_interval_input",
                           "警告: フレーム間隔の入力値が不正 ({value})。デフォルト値(1フレーム)を使用します。",
                           {{"value", settings.frame_interval_value}});
    }
    long long estimated = ceil_div(video.frame_count, step);
    if (decision.frame_limit) estimated = std::min<long long>(estimated, *decision.frame_limit);
    reporter.log_message("log.video_settings_summary",
                         "動画処理設定: 実FPS {fps:.2f} / 抽出間隔 {interval}フレーム / 出力 {estimated}枚",
                         {{"fps", video.fps}, {"interval", step}, {"estimated", estimated}});
    _log_limit_summary(reporter, decision.limit_sources, decision.frame_limit);
    const double progress_maximum = static_cast<double>(std::max<long long>(1, video.frame_count));
    reporter._set_progress(0.0, progress_maximum);

    OrderedFrameWriter writer(context, naming, is_animation_output, context.workers(),
                              frames_in_flight(context.workers()));
    long long frames_read = 0;
    long long due_frames = 0;
    int failures = 0;
    bool reached_limit = false;
    cv::Mat frame;
    while (frames_read < MAX_FRAMES_READ) {
      if (context.stopping()) {
        reporter.log_message("log.frame_extraction_stopped", "フレーム処理を中断しました");
        break;
      }
      const bool due = frames_read % step == 0;
      // Frames that are not due are only decoded, never converted to BGR.
      bool ok = capture.grab();
      if (ok && due) ok = capture.retrieve(frame) && !frame.empty();
      if (!ok) {
        if (frames_read >= video.frame_count) break;
        if (++failures >= MAX_CONSECUTIVE_READ_FAILURES) {
          reporter.log_message("log.frame_read_errors_exceeded", "フレーム読み込みエラーが続いたため処理を終了します。");
          break;
        }
        continue;
      }
      failures = 0;
      if (due) {
        if (decision.frame_limit && due_frames >= *decision.frame_limit) {
          reached_limit = true;
          reporter.log_message("log.limit_reached_stop", "{label}: {limit}枚に達したため処理を終了します。",
                               {{"label", binding_label_text(decision.binding_labels, context.translator())},
                                {"limit", *decision.frame_limit}});
          break;
        }
        cv::Mat kept = _crop_pil_image_by_ratio(frame, crop);
        const bool duplicate =
            duplicates && is_inline_duplicate(kept, FrameKind::opencv_frame, *duplicates, reporter, video_name);
        ++due_frames;  // duplicates count towards the frame limit too
        // The writer holds the frame until it is encoded; decode the next one into a fresh buffer.
        if (!duplicate) writer.submit(std::move(kept));
        frame = cv::Mat();
      }
      ++frames_read;
      if (frames_read % PROGRESS_EVERY_FRAMES == 0)
        reporter._set_progress(static_cast<double>(std::min(frames_read, video.frame_count)));
      if (frames_read % PROGRESS_LOG_EVERY_FRAMES == 0)
        reporter.log_message("log.processing_progress", "進行中... フレーム {count} を処理中", {{"count", frames_read}});
      if (frames_read >= video.frame_count) break;
    }
    writer.finish();

    if (frames_read >= MAX_FRAMES_READ) {
      reporter.log_message("log.max_frame_limit_reached",
                           "警告: 最大フレーム数制限({limit})に達したため処理を終了します。",
                           {{"limit", MAX_FRAMES_READ}});
    } else if (frames_read < video.frame_count) {
      reporter.log_message("log.frame_processing_finished", "フレーム処理を終了しました（処理フレーム数: {count}）",
                           {{"count", frames_read}});
    }
    reporter._set_progress(progress_maximum);

    MetadataInputs inputs;
    inputs.paths = writer.written_paths();
    inputs.source_fps = video.fps;
    inputs.total_frames = video.frame_count;
    inputs.frame_interval = step;
    inputs.extracted = static_cast<int>(inputs.paths.size());
    inputs.estimated = estimated;
    inputs.duration = video.frame_count / video.fps;
    inputs.is_animation_output = is_animation_output;
    InputMetadata record = _build_metadata(std::move(inputs), decision, settings);
    _attach_inline_duplicate_summary(record, duplicates);
    record.reached_limit = reached_limit;
    record.frames_read = frames_read;
    record.write_errors = writer.had_write_error();
    if (record.paths.empty())
      reporter.log_message("log.no_frames_extracted", "警告: 処理できたフレームがありません。");
    return record;
  } catch (const cv::Exception& e) {
    reporter.log_message("log.error_extraction_settings",
                         "エラー: 処理設定の検証またはフレーム読み込みで失敗しました - {error}", {{"error", e.what()}});
  } catch (const std::invalid_argument& e) {
    reporter.log_message("log.error_extraction_settings",
                         "エラー: 処理設定の検証またはフレーム読み込みで失敗しました - {error}", {{"error", e.what()}});
  } catch (const std::exception& e) {
    reporter.log_message("log.error_video_processing_unexpected",
                         "エラー: 動画ファイル処理中に予期しない問題が発生しました - {error}", {{"error", e.what()}});
  }
  return std::nullopt;
}

}  // namespace vistrel
