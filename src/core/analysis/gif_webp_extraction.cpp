/*
 * Turns an animated image into a numbered series of still files plus a metadata record. The
 * average frame rate is worked out first, because the duration and the sampling interval depend on
 * it; then the crop and the frame limit are settled before a frame is written. From there either
 * the last frame alone is saved, or a loop steps through the animation, crops, checks for
 * duplicates, encodes and writes. A failure on one frame in the loop is logged and the loop goes
 * on, while a failure outside it ends the extraction without a record.
 */
#include "core/analysis/gif_webp_extraction.h"

#include <algorithm>
#include <cmath>

#include "core/pipeline/frame_limit.h"
#include "core/analysis/duplicate_detection.h"
#include "core/analysis/letterbox_detectors.h"
#include "core/crop/manual_crop.h"
#include "core/dispatch/reporter.h"
#include "core/encoding/still_encoding.h"
#include "core/imaging/alpha.h"
#include "core/imaging/animated_image_reader.h"
#include "core/pipeline/crop_choice.h"
#include "core/pipeline/frame_files.h"
#include "core/pipeline/run_context.h"
#include "core/pipeline/video_extraction.h"
#include "core/platform/file_writing.h"
#include "core/platform/paths.h"
#include "core/text/format.h"
#include "core/text/strings.h"

namespace vistrel {
namespace {

// Rounds up for a positive b and a non-negative a: 10 over 4 gives 13 / 4 = 3.
long long ceil_div(long long a, long long b) { return (a + b - 1) / b; }

// The encoded flag is set before the file is written, so it speaks for the encoding alone. An
// exception from the write passes through to the caller.
void write_frame(const FrameNaming& naming, const std::string& name, const cv::Mat& frame,
                 const ProcessingSettings& settings, bool is_animation_output, bool& encoded) {
  auto [ok, bytes] = imencode_with_settings("." + naming.extension, frame, settings, is_animation_output);
  encoded = ok;
  if (ok) write_file_bytes(naming.folder / path_from_text(name), bytes);
}

}  // namespace

// Averages over the whole animation instead of trusting one frame. With a default of 10 fps,
// durations of 50, 50, 50 and one missing add up to 250 ms, so four frames give 4 * 1000 / 250 =
// 16 fps.
double calculate_gif_webp_fps(const AnimatedImageReader& animation, int frame_count, Reporter& reporter,
                              double default_fps) {
  try {
    double total_ms = 0;
    int valid = 0;
    for (int i = 0; i < frame_count && i < animation.frame_count(); ++i) {
      const auto duration = animation.frame_duration_ms(i);
      if (duration && *duration > 0) {
        total_ms += *duration;
        ++valid;
      } else {
        total_ms += 1000.0 / default_fps;
      }
    }
    // With no usable duration the total is made of defaults only. Testing valid sends that case to
    // the message about missing durations.
    if (total_ms > 0 && valid > 0) {
      const double fps = frame_count * 1000.0 / total_ms;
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

std::optional<InputMetadata> extract_frames_from_gif_webp(RunContext& context, const std::string& path,
                                                          const std::string& video_base_name,
                                                          DuplicateContext* duplicates,
                                                          const std::optional<CropInfo>& crop, bool manual_crop) {
  Reporter& reporter = context.reporter;
  const ProcessingSettings& settings = context.settings;
  try {
    auto animation = open_animated_image(path_from_text(path));
    if (!animation->is_animated())
      reporter.log_message("log.gif_not_animated", "警告: このファイルはアニメーションではありません。静止画として1枚のみ出力します。");
    // A still image counts as one frame, so it takes the same path as an animation of length 1.
    const int count = animation->is_animated() ? animation->frame_count() : 1;
    std::optional<double> fps;
    std::optional<double> duration;
    // Both values stay empty when the count is 0; code that reads *fps has to come after the count
    // check further down.
    if (count > 0) {
      fps = calculate_gif_webp_fps(*animation, count, reporter);
      duration = count / *fps;
    }

    const std::string output_format(output_format_name(settings.output_format));
    const bool is_animation_output = output_format == "gif" || output_format == "webp";
    FrameNaming naming;
    naming.folder = context.final_output_path;
    naming.base_name = video_base_name;
    naming.use_video_name = settings.use_video_name;
    // GIF and WebP output is an animation, and its frames are stored as PNG. Of the other formats,
    // png keeps its extension and the rest are written as jpg.
    naming.extension = is_animation_output ? "png" : (output_format == "png" ? "png" : "jpg");
    const bool keep_alpha = _should_preserve_alpha_for_output(naming.extension, is_animation_output);
    const FrameLimitDecision decision =
        _determine_frame_limit(is_animation_output, settings, context.translator(), &reporter);
    const bool site_optimize = decision.site_settings.has_value();

    CropInfo frame_crop = _normalize_crop_info(crop);
    // A manual crop that cuts nothing does not block detection. When neither branch runs, the crop
    // handed in by the caller stays in force.
    if (manual_crop && _has_crop_info(frame_crop)) {
      _log_manual_crop_applied(reporter, frame_crop);
    } else if (settings.auto_crop_letterbox) {
      frame_crop = detect_and_report_letterbox(
          reporter, [&] { return detect_letterbox_from_gif_webp(path_from_text(path), reporter); });
    }

    MetadataInputs inputs;
    inputs.source_fps = fps;
    inputs.total_frames = count;
    inputs.duration = duration;
    inputs.is_animation_output = is_animation_output;

    // This mode returns before the interval and the limit are applied, and it does not consult the
    // duplicate store; the record still notes whether a context was given.
    if (settings.fps_mode == FPS_MODE_FINAL_FRAME) {
      reporter.log_message("log.gif_final_frame_mode", "最終フレームのみモード (GIF/WebP): 総フレーム数 {count}",
                           {{"count", count}});
      _log_limit_summary(reporter, decision.limit_sources, decision.frame_limit);
      try {
        // The clamp asks for frame 0 when the count is 0, since this branch runs ahead of the
        // check for an empty animation.
        const cv::Mat& last = animation->seek(std::max(0, count - 1));
        const cv::Mat frame = _pil_image_to_cv_frame(_crop_pil_image_by_ratio(last, frame_crop), keep_alpha);
        bool encoded = false;
        write_frame(naming, naming.final_name(), frame, settings, is_animation_output, encoded);
        if (!encoded) {
          reporter.log_message("log.gif_final_frame_save_error", "エラー: 最終フレームの保存に失敗しました");
          return std::nullopt;
        }
      } catch (const std::exception& e) {
        reporter.log_message("log.gif_final_frame_process_error", "エラー: 最終フレームの処理エラー - {error}",
                             {{"error", e.what()}});
        return std::nullopt;
      }
      const double full = std::max(1, count);
      reporter._set_progress(full, full);
      inputs.paths = {path_text(naming.folder / path_from_text(naming.final_name()))};
      // The whole length is recorded as the interval, as one frame stands for the entire
      // animation.
      inputs.frame_interval = std::max(1, count);
      inputs.extracted = 1;
      inputs.estimated = 1;
      InputMetadata record = _build_metadata(std::move(inputs), decision, settings);
      record.frames_read = 1;
      return _attach_inline_duplicate_summary(record, duplicates);
    }

    // Has to stay ahead of the interval choice, which dereferences fps.
    if (count <= 0) {
      reporter.log_message("log.gif_no_frame_info", "エラー: フレーム情報を取得できませんでした。");
      return std::nullopt;
    }

    long long interval = 1;
    // A site limit replaces the user's interval and spreads the frames over the whole animation.
    // With 100 frames and a limit of 30 the interval is 4, which selects 25; an interval of 3
    // would select 34. Without site settings the interval is kept and the loop stops at the limit
    // instead, so the end of the animation may be left out.
    if (site_optimize && decision.frame_limit) {
      interval = count > *decision.frame_limit ? ceil_div(count, *decision.frame_limit) : 1;
    } else if (auto step = interval_step(settings.frame_interval_value, settings.interval_unit, *fps)) {
      interval = *step;
    } else {
      reporter.log_message("log.invalid_interval_input",
                           "警告: フレーム間隔の入力値が不正 ({value})。デフォルト値(1フレーム)を使用します。",
                           {{"value", settings.frame_interval_value}});
    }
    // Index 0 is selected too, hence the rounding up: 10 frames at interval 4 give indexes 0, 4
    // and 8, so 3.
    long long estimated = ceil_div(count, interval);
    if (decision.frame_limit) estimated = std::min<long long>(estimated, *decision.frame_limit);
    reporter.log_message(
        "log.gif_settings_summary",
        "GIF/WebP処理設定: 総フレーム数 {frames} / 実FPS {fps} / 抽出間隔 {interval}フレーム / 出力 {estimated}枚",
        {{"frames", count}, {"fps", fixed_real_text(*fps, 2) + "fps"}, {"interval", interval}, {"estimated", estimated}});
    _log_limit_summary(reporter, decision.limit_sources, decision.frame_limit);
    reporter._set_progress(0.0, static_cast<double>(std::max(1, count)));

    std::vector<std::string> written;
    bool write_errors = false;
    long long selected = 0;
    long long frames_read = 0;
    bool reached_limit = false;
    for (int index = 0; index < count; ++index) {
      // Stopping leaves the loop but not the function, so the frames written so far still end up
      // in the record.
      if (context.stopping()) {
        reporter.log_message("log.frame_extraction_stopped", "フレーム処理を中断しました");
        break;
      }
      if (index % interval != 0) continue;
      // Tested after the interval, so the limit counts as reached only when one more frame was
      // due. With 10 frames, interval 4 and limit 3 the loop ends by itself and reached_limit
      // stays false.
      if (decision.frame_limit && selected >= *decision.frame_limit) {
        reached_limit = true;
        reporter.log_message("log.limit_reached_stop", "{label}: {limit}枚に達したため処理を終了します。",
                             {{"label", binding_label_text(decision.binding_labels, context.translator())},
                              {"limit", *decision.frame_limit}});
        break;
      }
      try {
        // Cropping comes before the duplicate check, so frames that differ only in the part cut
        // away can count as duplicates.
        const cv::Mat cropped = _crop_pil_image_by_ratio(animation->seek(index), frame_crop);
        ++frames_read;
        const bool duplicate = duplicates && is_inline_duplicate(cropped, FrameKind::library_image, *duplicates,
                                                                 reporter, video_base_name);
        // Duplicates use up the limit as well: with a limit of 10 and 3 duplicates, at most 7
        // files are written. A frame that fails in seek or crop does not get here and uses none.
        ++selected;
        if (!duplicate) {
          // The number comes from the files written, not from the frame index, so duplicates and
          // failed frames leave no gaps; after a failure the next frame takes the same name.
          const std::string name = naming.numbered_name(written.size());
          bool encoded = false;
          write_frame(naming, name, _pil_image_to_cv_frame(cropped, keep_alpha), settings, is_animation_output,
                      encoded);
          if (encoded) written.push_back(path_text(naming.folder / path_from_text(name)));
          else reporter.log_message("log.frame_encode_failed", "警告: フレームのエンコードに失敗 {name}", {{"name", name}});
        }
      } catch (const std::exception& e) {
        // Once set, the flag stays set. Only file system errors raise it; a failed encoding or
        // another exception is just logged.
        write_errors = write_errors || dynamic_cast<const std::filesystem::filesystem_error*>(&e) != nullptr;
        reporter.log_message("log.frame_processing_error", "警告: フレーム{index}の処理エラー - {error}",
                             {{"index", index}, {"error", e.what()}});
      }
      // Skipped indexes do not get this far. At interval 3 the multiples of 5 seen here are 0, 15,
      // 30 and so on.
      if (index % 5 == 0 || index == count - 1)
        reporter._set_progress(static_cast<double>(std::min(index + 1, count)));
    }
    // The last index may have been skipped or the loop left early, so the bar is filled here.
    reporter._set_progress(static_cast<double>(std::max(1, count)));

    inputs.paths = written;
    inputs.frame_interval = interval;
    inputs.extracted = static_cast<int>(written.size());
    inputs.estimated = estimated;
    InputMetadata record = _build_metadata(std::move(inputs), decision, settings);
    // Must follow the loop, because it copies the removed count as it stands now.
    _attach_inline_duplicate_summary(record, duplicates);
    record.reached_limit = reached_limit;
    record.frames_read = frames_read;
    record.write_errors = write_errors;
    if (record.paths.empty()) reporter.log_message("log.no_frames_extracted", "警告: 処理できたフレームがありません。");
    return record;
  } catch (const std::exception& e) {
    reporter.log_message("log.gif_read_error", "エラー: GIF/WebP読み込みエラー - {error}", {{"error", e.what()}});
    return std::nullopt;
  }
}

}  // namespace vistrel
