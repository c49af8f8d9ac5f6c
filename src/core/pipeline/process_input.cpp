/*
 * Takes one video or animation from its path to a ProcessResult. process_one_video checks what
 * kind of file the path names, then process_steps creates the output folder, extracts the frames,
 * stores their record and finishes them as an animation or as stills. The steps share the
 * RunContext: create_input_folder sets final_output_path before extraction starts, and
 * current_record_key tells the run loop which record belongs to this input. An exception from
 * these steps ends in report_error, which turns it into messages and a failure.
 */
#include "core/pipeline/process_input.h"

#include <filesystem>
#include <system_error>

#include <opencv2/core.hpp>

#include "core/analysis/duplicate_detection.h"
#include "core/crop/manual_crop.h"
#include "core/inputs/file_types.h"
#include "core/dispatch/reporter.h"
#include "core/encoding/site_optimization.h"
#include "core/encoding/still_encoding.h"
#include "core/pipeline/animation_outcome.h"
#include "core/pipeline/crop_choice.h"
#include "core/pipeline/gif_webp_extraction.h"
#include "core/pipeline/output_directory.h"
#include "core/pipeline/run_context.h"
#include "core/pipeline/video_extraction.h"
#include "core/pipeline/video_frame_source.h"
#include "core/platform/paths.h"
#include "core/platform/processes.h"
#include "core/text/strings.h"
#include "core/trim/range_assignments.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

std::string file_name_of(const fs::path& path) { return path_text(path.filename()); }

// The input's crop and duplicate handling, then its frames: GIF and WebP
// through the animation reader, everything else as a video.
std::optional<InputMetadata> extract_input_frames(RunContext& context, const fs::path& input_path,
                                                  const std::string& base_name) {
  Reporter& reporter = context.reporter;
  const ProcessingSettings& settings = context.settings;
  const std::string name = file_name_of(input_path);
  std::optional<DuplicateContext> duplicates;
  if (settings.remove_duplicates_var) duplicates = _create_duplicate_context(settings);
  // Null when duplicate removal is off. The state belongs to this call, so each input starts with
  // a fresh one, and it outlives the extraction that uses the pointer.
  DuplicateContext* duplicate_context = duplicates ? &*duplicates : nullptr;
  const std::optional<CropInfo> manual = _get_manual_crop_for_media(settings.manual_crop_settings, path_text(input_path));

  if (is_gif_or_webp(path_text(input_path))) {
    reporter.log_message("log.file_type_gif_webp", "ファイル形式: GIF/WebPアニメーション");
    reporter.set_status_message("status.extracting_frames", "{name} からフレームを準備中...", {{"name", name}});
    // choose_crop is not called for these inputs: the manual crop goes along as it is, with a flag
    // saying whether there is one.
    return extract_frames_from_gif_webp(context, input_path, base_name, duplicate_context, manual, manual.has_value());
  }

  // A video's crop is chosen before it is opened for reading, by sampling it
  // on its own (inside its range, when it has one).
  const AppliedCrop crop = choose_crop(reporter, {manual, settings.auto_crop_letterbox, {}}, [&] {
    // This source exists only while the bars are being detected; it is destroyed before
    // extract_frames_from_video is given the same path.
    VideoFrameSource video(reporter, input_path, range_for_media(settings.input_ranges, path_text(input_path)));
    return video.detect_letterbox_bars();
  });
  reporter.set_status_message("status.extracting_frames", "{name} からフレームを準備中...", {{"name", name}});
  return extract_frames_from_video(context, input_path, base_name, crop, duplicate_context);
}

// The order is folder, extraction, record, optional editing pause, then animation or stills. The
// early returns are all failures. After a write error the record is stored before returning, so
// the outcome can still show what was extracted; without frames nothing is stored.
ProcessResult process_steps(RunContext& context, const fs::path& input_path) {
  Reporter& reporter = context.reporter;
  const ProcessingSettings& settings = context.settings;

  const std::string preferred = fit_output_stem(path_text(input_path.stem()));
  const std::string folder_name = create_input_folder(context, preferred);
  // An empty preferred name takes the folder's name, "output" or, when that is taken, "output_1".
  // Otherwise the folder's suffix stays out of the base name: a preferred name "clip" may be saved
  // in "clip_1" while base_name remains "clip".
  const std::string base_name = preferred.empty() ? folder_name : preferred;
  std::optional<InputMetadata> extracted = extract_input_frames(context, input_path, base_name);
  const std::string record_key = path_text(input_path);
  // Tested before the empty case, because a write error on the first frame can leave no paths and
  // would then be reported as an input without frames.
  if (extracted && extracted->write_errors) {
    context.metadata_records[record_key] = std::move(*extracted);
    context.current_record_key = record_key;
    return _write_error_failure(reporter);
  }
  // current_record_key is left untouched here. The run loop cleared it before the call, so this
  // input does not pick up the record of an earlier one.
  if (!extracted || extracted->paths.empty()) {
    reporter.log_message("log.no_frames_extracted", "フレームを処理できませんでした。");
    return _process_failure("no frames");
  }

  // The extracted value is moved into the context, and the code below works on the stored record
  // through this reference, so later changes reach the run loop. If the same path is listed twice,
  // the second record replaces the first, whose outcome already holds its own copy.
  InputMetadata& record = context.metadata_records[record_key] = std::move(*extracted);
  context.current_record_key = record_key;
  if (record.reached_limit)
    reporter.log_message("log.reached_limit", "フレーム上限に到達したため処理を終了しました。");
  // Taken before the editing pause, so it counts what extraction delivered, not what the user
  // keeps.
  record.extracted = static_cast<int>(record.paths.size());
  if (record.inline_duplicate_checked)
    reporter.log_message("log.duplicate_removal_complete", "✓ 重複削除完了: {removed}枚削除、{remaining}枚保存",
                         {{"removed", record.inline_duplicate_removed}, {"remaining", record.extracted}});

  if (record.is_animation_output && settings.pause_after_animation) {
    // A false return ends the input before finish_animation is called, as there would be nothing
    // to build from.
    if (!run_intermediate_edit_pause(context, record)) return _process_failure("no intermediate frames left");
    reporter.set_status_message("status.generating_animation", "{name} からアニメーションを生成中...",
                                {{"name", file_name_of(input_path)}});
    reporter.log_message("log.intermediate_edit_complete", "中間ファイルの編集が完了しました。アニメーション生成を再開します。");
  }

  ProcessResult result;
  if (record.is_animation_output) {
    result = finish_animation(context, record, settings.use_video_name ? base_name : std::string("animation"),
                              SiteSizeCheck::report);
  } else {
    if (record.site_optimize_mode) {
      const std::string site = site_label_of(record);
      reporter.set_status_message("status.site_optimizing", "{name} をサイト制限に合わせて最適化中...",
                                  {{"name", file_name_of(input_path)}});
      reporter.log_message("log.site_optimization_start", "{site} 用の最適化を開始します...", {{"site", site}});
      // The size limits come from the record, while the JPEG quality comes from the settings. The
      // stop flag is passed by address, so a stop requested during the work can be noticed.
      const SiteOptimizationResult optimized = optimize_for_site(
          {.folder = context.final_output_path,
           .limits = {record.size_limit_mb, record.max_file_size_mb, record.max_width, record.max_height},
           .site_label = site,
           .jpeg_quality = settings.jpg_quality,
           .reporter = reporter,
           .pool = context.workers(),
           .stop_requested = &context.stop_requested});
      // Both failures return before the summary below, so the log does not announce a completed
      // save. Only this one adds the advice to check free space and write permission.
      if (optimized.write_failed) return _write_error_failure(reporter);
      // The log has named the temporary folder that refused; the output folder had room.
      if (optimized.backup_failed) return _process_failure("a file could not be written");
    }
    const int count = static_cast<int>(record.paths.size());
    reporter.log_message("log.saved_images_summary", "完了: {count}枚の画像を保存しました。", {{"count", count}});
    for (const auto& path : record.paths) {
      std::error_code ec;
      // Shows the first recorded image that still exists and stops there; the count passed along
      // stands for the whole set. When none exists nothing is shown, and the result is still a
      // success.
      if (fs::exists(path_from_text(path), ec)) {
        reporter.show_output_result(path_from_text(path), record, count);
        break;
      }
    }
    result = _process_success(std::to_string(count) + " still(s)");
  }
  return result;
}

// Comparing with std::errc matches by condition, so the platform's own codes for a missing file
// are recognised too.
bool is_missing(const std::error_code& code) { return code == std::errc::no_such_file_or_directory; }
// Two conditions, because systems report a refusal either as denied access or as an operation that
// is not permitted.
bool is_denied(const std::error_code& code) {
  return code == std::errc::permission_denied || code == std::errc::operation_not_permitted;
}

// Rethrows the stored exception to sort it by type, which lets a single catch-all serve every
// kind. The order of the handlers matters: std::system_error and cv::Exception both derive from
// std::exception, so the general handler must come after them or it would take their errors.
ProcessResult report_error(RunContext& context, const fs::path& input_path, std::exception_ptr error) {
  Reporter& reporter = context.reporter;
  const std::string name = file_name_of(input_path);
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {  // also std::filesystem::filesystem_error
    if (is_missing(e.code())) {
      reporter.log_message("log.error_file_not_found", "エラー: ファイル '{path}' が見つかりません。",
                           {{"path", path_text(input_path)}});
      reporter.messagebox_error("msg.file_not_found_title", "msg.file_not_found_body", "ファイルエラー",
                                "ファイル '{name}' が見つかりません。", {{"name", name}});
    } else if (is_denied(e.code())) {
      // Name what was refused: often the output folder, not the input.
      const auto* file_error = dynamic_cast<const fs::filesystem_error*>(&e);
      // path1 is the first path of the failed operation; an error without one falls back to the
      // input. If creating "out/clip" is refused, the log shows that whole path and the box shows
      // "clip".
      const fs::path refused = file_error && !file_error->path1().empty() ? file_error->path1() : input_path;
      reporter.log_message("log.error_permission_denied", "エラー: ファイル '{path}' へのアクセス権がありません。",
                           {{"path", path_text(refused)}});
      reporter.messagebox_error("msg.permission_error_title", "msg.permission_error_body", "アクセス権限エラー",
                                "ファイル '{name}' へのアクセス権がありません。", {{"name", file_name_of(refused)}});
    } else {
      reporter.log_message("log.error_system", "エラー: システムエラーが発生しました - {error}", {{"error", e.what()}});
      reporter.messagebox_error("msg.system_error_title", "msg.system_error_body", "システムエラー",
                                "システムエラーが発生しました:\n{error}", {{"error", e.what()}});
    }
  } catch (const cv::Exception& e) {
    reporter.log_message("log.error_opencv", "エラー: OpenCV処理でエラーが発生しました - {error}", {{"error", e.what()}});
    reporter.messagebox_error("msg.video_processing_error_title", "msg.video_processing_error_body", "動画処理エラー",
                              "動画処理中にエラーが発生しました:\n{error}", {{"error", e.what()}});
  } catch (const std::exception& e) {
    // Unlike the cases above, the log gets the exception's type name instead of its text.
    reporter.log_message("log.error_unexpected", "予期しないエラーが発生しました: {error_type}",
                         {{"error_type", platform::error_type_name(e)}});
    reporter.messagebox_error("msg.unexpected_error_title", "msg.unexpected_error_body", "予期しないエラー",
                              "{name} の処理中に予期しないエラーが発生しました。", {{"name", name}});
  } catch (...) {
    // Reached by thrown values that do not derive from std::exception and so offer no text or type
    // name through it.
    reporter.log_message("log.error_unexpected", "予期しないエラーが発生しました: {error_type}",
                         {{"error_type", "unknown"}});
    reporter.messagebox_error("msg.unexpected_error_title", "msg.unexpected_error_body", "予期しないエラー",
                              "{name} の処理中に予期しないエラーが発生しました。", {{"name", name}});
  }
  return _process_failure("error");
}

}  // namespace

ProcessResult _write_error_failure(Reporter& reporter) {
  reporter.log_message("log.input_stopped_write_error",
                       "ファイルを書き込めなかったため、この入力の処理を中止しました。空き容量と書き込み権限を確認してください。");
  return _process_failure("a file could not be written");
}

std::string create_input_folder(RunContext& context, const std::string& preferred_name) {
  Reporter& reporter = context.reporter;
  // Must stay the same as the fallback in _reserve_output_directory. If the two differed, an input
  // without a preferred name would be told its folder was renamed although nothing was in the way.
  const std::string expected = preferred_name.empty() ? std::string("output") : preferred_name;
  // Throws when no folder can be created. The context's output path is then unchanged, and
  // process_one_video turns the exception into a failure.
  auto [folder, folder_name] = _reserve_output_directory(context.settings.output_folder, preferred_name);
  context.final_output_path = folder;
  if (folder_name != expected)
    reporter.log_message("log.folder_name_adjusted", "既存フォルダと重複したため '{folder}' フォルダに保存します。",
                         {{"folder", folder_name}});
  reporter.log_message("log.output_directory", "保存先フォルダ: {path}", {{"path", path_text(folder)}});
  return folder_name;
}

ProcessResult process_one_video(RunContext& context, const fs::path& input_path) {
  try {
    // A pipe, device or socket would block the decoder's open for ever, and a
    // missing file deserves its own message rather than "could not open".
    const fs::file_status status = fs::status(input_path);  // throws for a loop or a folder it may not enter
    // fs::status reports a missing file through its type and does not throw, so the error is made
    // here, in the form that leads report_error to its file-not-found messages.
    if (status.type() == fs::file_type::not_found)
      throw fs::filesystem_error("input", input_path, std::make_error_code(std::errc::no_such_file_or_directory));
    // fs::status follows links, so a link to a regular file passes, while a folder is turned away.
    // Returning here also means that no output folder is created for such an input.
    if (!fs::is_regular_file(status)) {
      context.reporter.log_message("log.error_not_regular_file",
                                   "エラー: '{path}' は通常のファイルではないため読み込めません。",
                                   {{"path", path_text(input_path)}});
      return _process_failure("not a regular file");
    }
    return process_steps(context, input_path);
  } catch (...) {
    return report_error(context, input_path, std::current_exception());
  }
}

}  // namespace vistrel
