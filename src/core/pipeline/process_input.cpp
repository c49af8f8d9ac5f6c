#include "core/pipeline/process_input.h"

#include <filesystem>
#include <system_error>

#include <opencv2/core.hpp>

#include "core/analysis/duplicate_detection.h"
#include "core/analysis/gif_webp_extraction.h"
#include "core/analysis/letterbox_detectors.h"
#include "core/crop/manual_crop.h"
#include "core/dispatch/reporter.h"
#include "core/encoding/animation_driver.h"
#include "core/encoding/site_optimization.h"
#include "core/pipeline/crop_choice.h"
#include "core/pipeline/intermediate_edit.h"
#include "core/pipeline/output_directory.h"
#include "core/pipeline/run_context.h"
#include "core/pipeline/video_extraction.h"
#include "core/platform/paths.h"
#include "core/platform/platform.h"
#include "core/text/strings.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

std::string file_name_of(const std::string& path) { return path_text(path_from_text(path).filename()); }
std::string stem_of(const std::string& path) { return path_text(path_from_text(path).stem()); }

std::string site_label_of(const InputMetadata& record) {
  return record.site_preset_label && !record.site_preset_label->empty() ? *record.site_preset_label : "Site";
}

// The input's crop and duplicate handling, then its frames: GIF and WebP
// through the animation reader, everything else as a video.
std::optional<InputMetadata> extract_input_frames(RunContext& context, const std::string& input_path,
                                                  const std::string& base_name) {
  Reporter& reporter = context.reporter;
  const ProcessingSettings& settings = context.settings;
  const std::string name = file_name_of(input_path);
  std::optional<DuplicateContext> duplicates;
  if (settings.remove_duplicates_var) duplicates = _create_duplicate_context(settings);
  DuplicateContext* duplicate_context = duplicates ? &*duplicates : nullptr;
  const std::optional<CropInfo> manual = _get_manual_crop_for_media(settings.manual_crop_settings, input_path);

  if (is_gif_or_webp(input_path)) {
    reporter.log_message("log.file_type_gif_webp", "ファイル形式: GIF/WebPアニメーション");
    reporter.set_status_message("status.extracting_frames", "{name} からフレームを準備中...", {{"name", name}});
    return extract_frames_from_gif_webp(context, input_path, base_name, duplicate_context, manual, manual.has_value());
  }

  CropInfo crop;
  if (manual) {
    crop = *manual;
    _log_manual_crop_applied(reporter, crop);
  } else if (settings.auto_crop_letterbox) {
    crop = detect_and_report_letterbox(reporter,
                                       [&] { return detect_letterbox(path_from_text(input_path), reporter); });
  }
  reporter.set_status_message("status.extracting_frames", "{name} からフレームを準備中...", {{"name", name}});
  return extract_frames_from_video(context, input_path, base_name, crop, duplicate_context);
}

void report_site_animation_size(RunContext& context, const InputMetadata& record) {
  if (!record.site_optimize_mode) return;
  std::optional<double> limit = record.animation_size_limit_mb;
  if (!limit || *limit == 0) limit = record.max_file_size_mb;
  if (!limit) return;
  Reporter& reporter = context.reporter;
  const std::string site = site_label_of(record);
  // Preset limits are whole megabytes and read as such; typed manual limits are reals ("10.0").
  const bool typed = record.site_preset_key == MANUAL_SITE_PRESET_KEY;
  const TextValue limit_value = !typed && *limit == static_cast<long long>(*limit)
                                    ? TextValue(static_cast<long long>(*limit))
                                    : TextValue(*limit);
  if (!record.animation_size_mb) {
    reporter.log_message("log.site_animation_missing_size",
                         "{site}: アニメーションサイズ情報を取得できませんでした（制限 {limit}MB）",
                         {{"site", site}, {"limit", limit_value}});
  } else if (*record.animation_size_mb <= *limit) {
    reporter.log_message("log.site_animation_within_limit", "{site}: アニメーションは制限内です {size:.2f}MB / {limit}MB",
                         {{"site", site}, {"size", *record.animation_size_mb}, {"limit", limit_value}});
  } else {
    reporter.log_message("log.site_animation_exceeded",
                         "警告: {site} のアニメーションサイズが制限 {limit}MB を超えています ({size:.2f}MB)",
                         {{"site", site}, {"size", *record.animation_size_mb}, {"limit", limit_value}});
  }
}

ProcessResult finish_animation(RunContext& context, InputMetadata& record, const std::string& base_name) {
  Reporter& reporter = context.reporter;
  generate_animation(context, record, context.settings.use_video_name ? base_name : std::string("animation"));
  if (record.animation_aborted) {
    const int removed = _cleanup_animation_frames(context, record, true);
    reporter.log_message("log.animation_aborted", "停止要求によりアニメーション生成を中断しました。");
    if (removed > 0)
      reporter.log_message("log.removed_frames_on_abort", "停止処理のため連番静止画 {count}枚を削除しました。",
                           {{"count", removed}});
    return _process_aborted();
  }
  std::error_code ec;
  if (record.animation_path && fs::exists(path_from_text(*record.animation_path), ec)) {
    const int removed = _cleanup_animation_frames(context, record, true);
    const std::string name = file_name_of(*record.animation_path);
    if (record.animation_size_mb) {
      reporter.log_message("log.animation_output_complete_size", "完了: {name} ({size:.2f}MB) を出力しました。",
                           {{"name", name}, {"size", *record.animation_size_mb}});
    } else {
      reporter.log_message("log.animation_output_complete", "完了: {name} を出力しました。", {{"name", name}});
    }
    if (removed > 0)
      reporter.log_message("log.removed_temp_frames", "連番静止画 {count}枚を削除しました。", {{"count", removed}});
    report_site_animation_size(context, record);
    reporter.show_output_result(path_from_text(*record.animation_path), record, record.extracted);
    return _process_success("animation " + name);
  }
  if (record.animation_error) {
    reporter.log_message("log.animation_failed_stills_only", "警告: アニメーション生成に失敗したため静止画のみ出力しました。");
  } else {
    reporter.log_message("log.animation_file_missing", "警告: アニメーションファイルが生成されませんでした。");
  }
  if (!record.paths.empty())
    reporter.log_message("log.animation_failed_frames_kept",
                         "アニメーション生成に失敗したため連番静止画 {count}枚を出力フォルダに残しました。",
                         {{"count", static_cast<long long>(record.paths.size())}});
  return _process_failure("no animation file");
}

ProcessResult process_steps(RunContext& context, const std::string& input_path) {
  Reporter& reporter = context.reporter;
  const ProcessingSettings& settings = context.settings;

  const std::string preferred = stem_of(input_path);
  const std::string expected = preferred.empty() ? std::string("output") : preferred;
  auto [folder, folder_name] = _resolve_output_directory(path_from_text(settings.output_folder), preferred);
  fs::create_directories(folder);
  context.final_output_path = folder;
  if (folder_name != expected)
    reporter.log_message("log.folder_name_adjusted", "既存フォルダと重複したため '{folder}' フォルダに保存します。",
                         {{"folder", folder_name}});
  reporter.log_message("log.output_directory", "保存先フォルダ: {path}", {{"path", path_text(folder)}});

  const std::string base_name = preferred.empty() ? folder_name : preferred;
  std::optional<InputMetadata> extracted = extract_input_frames(context, input_path, base_name);
  if (!extracted || extracted->paths.empty()) {
    reporter.log_message("log.no_frames_extracted", "フレームを処理できませんでした。");
    return _process_failure("no frames");
  }

  InputMetadata& record = context.metadata_records[input_path] = std::move(*extracted);
  context.extracted_images = record.paths;
  if (record.reached_limit)
    reporter.log_message("log.reached_limit", "フレーム上限に到達したため処理を終了しました。");
  record.extracted = static_cast<int>(record.paths.size());
  if (record.inline_duplicate_checked)
    reporter.log_message("log.duplicate_removal_complete", "✓ 重複削除完了: {removed}枚削除、{remaining}枚保存",
                         {{"removed", record.inline_duplicate_removed}, {"remaining", record.extracted}});

  if (record.is_animation_output && settings.pause_after_animation) {
    reporter.set_status_message("status.waiting_edit", "中間ファイルの編集を待機しています...");
    reporter.log_message("log.waiting_intermediate_edit", "中間ファイルの編集待ち: 連番画像を調整後に続行してください。");
    prompt_intermediate_edit(context, record);
    if (_validate_intermediate_frames(context, record).empty()) {
      reporter.log_message("log.intermediate_missing_skip",
                           "警告: 中間ファイルが存在しないためアニメーション生成をスキップします。");
      return _process_failure("no intermediate frames left");
    }
    reporter.set_status_message("status.generating_animation", "{name} からアニメーションを生成中...",
                                {{"name", file_name_of(input_path)}});
    reporter.log_message("log.intermediate_edit_complete", "中間ファイルの編集が完了しました。アニメーション生成を再開します。");
  }

  ProcessResult result;
  if (record.is_animation_output) {
    result = finish_animation(context, record, base_name);
  } else {
    if (record.site_optimize_mode) {
      const std::string site = site_label_of(record);
      reporter.set_status_message("status.site_optimizing", "{name} をサイト制限に合わせて最適化中...",
                                  {{"name", file_name_of(input_path)}});
      reporter.log_message("log.site_optimization_start", "{site} 用の最適化を開始します...", {{"site", site}});
      optimize_for_site(context, context.final_output_path,
                        {record.size_limit_mb, record.max_file_size_mb, record.max_width, record.max_height}, site);
    }
    const int count = static_cast<int>(record.paths.size());
    reporter.log_message("log.saved_images_summary", "完了: {count}枚の画像を保存しました。", {{"count", count}});
    for (const auto& path : record.paths) {
      std::error_code ec;
      if (fs::exists(path_from_text(path), ec)) {
        reporter.show_output_result(path_from_text(path), record, count);
        break;
      }
    }
    result = _process_success(std::to_string(count) + " still(s)");
  }
  context.current_metadata = record;
  // Frames that could not be written (a full disk, lost permissions) make the
  // input incomplete: it must not count as a success.
  if (record.write_errors && result.status == PROCESS_RESULT_SUCCESS)
    return _process_failure("some frames could not be written");
  return result;
}

bool is_missing(const std::error_code& code) { return code == std::errc::no_such_file_or_directory; }
bool is_denied(const std::error_code& code) {
  return code == std::errc::permission_denied || code == std::errc::operation_not_permitted;
}

ProcessResult report_error(RunContext& context, const std::string& input_path, std::exception_ptr error) {
  Reporter& reporter = context.reporter;
  const std::string name = file_name_of(input_path);
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {  // also std::filesystem::filesystem_error
    if (is_missing(e.code())) {
      reporter.log_message("log.error_file_not_found", "エラー: ファイル '{path}' が見つかりません。", {{"path", input_path}});
      reporter.messagebox_error("msg.file_not_found_title", "msg.file_not_found_body", "ファイルエラー",
                                "ファイル '{name}' が見つかりません。", {{"name", name}});
    } else if (is_denied(e.code())) {
      reporter.log_message("log.error_permission_denied", "エラー: ファイル '{path}' へのアクセス権がありません。",
                           {{"path", input_path}});
      reporter.messagebox_error("msg.permission_error_title", "msg.permission_error_body", "アクセス権限エラー",
                                "ファイル '{name}' へのアクセス権がありません。", {{"name", name}});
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
    reporter.log_message("log.error_unexpected", "予期しないエラーが発生しました: {error_type}",
                         {{"error_type", platform::error_type_name(e)}});
    reporter.messagebox_error("msg.unexpected_error_title", "msg.unexpected_error_body", "予期しないエラー",
                              "{name} の処理中に予期しないエラーが発生しました。", {{"name", name}});
  } catch (...) {
    reporter.log_message("log.error_unexpected", "予期しないエラーが発生しました: {error_type}",
                         {{"error_type", "unknown"}});
    reporter.messagebox_error("msg.unexpected_error_title", "msg.unexpected_error_body", "予期しないエラー",
                              "{name} の処理中に予期しないエラーが発生しました。", {{"name", name}});
  }
  return _process_failure("error");
}

}  // namespace

bool is_gif_or_webp(const std::string& path) {
  const std::string extension = ascii_lower(path_text(path_from_text(path).extension()));
  return extension == ".gif" || extension == ".webp";
}

ProcessResult process_one_video(RunContext& context, const std::string& input_path) {
  try {
    return process_steps(context, input_path);
  } catch (...) {
    return report_error(context, input_path, std::current_exception());
  }
}

}  // namespace vistrel
