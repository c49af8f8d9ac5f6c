/*
 * Turns a list of image files into one animation. process_image_sequence wraps sequence_steps,
 * which filters and sorts the paths, extracts them as numbered frames, stores the metadata record
 * in the context, optionally removes duplicates and pauses for editing, and then hands the record
 * to finish_animation. The name, the record key and the frames are all derived from the same
 * sorted list, so sorting must come first. From the moment it is stored, the record in the context
 * is the one that later steps change.
 */
#include "core/pipeline/image_sequence.h"

#include <filesystem>

#include "core/analysis/duplicate_detection.h"
#include "core/crop/manual_crop.h"
#include "core/dispatch/reporter.h"
#include "core/inputs/file_types.h"
#include "core/inputs/natural_sort.h"
#include "core/pipeline/animation_outcome.h"
#include "core/pipeline/frame_extraction.h"
#include "core/pipeline/image_sequence_source.h"
#include "core/pipeline/process_input.h"
#include "core/pipeline/run_context.h"
#include "core/platform/paths.h"
#include "core/text/strings.h"
#include "core/trim/range_assignments.h"

namespace fs = std::filesystem;

namespace vistrel {

std::vector<fs::path> _image_sequence_sources(const std::vector<fs::path>& paths) {
  std::vector<fs::path> images;
  for (const auto& path : paths) {
    std::error_code ec;
    // The error_code overload makes a path that cannot be examined count as not a regular file, so
    // it is left out instead of ending the run with an exception.
    if (_is_image_file(path_text(path)) && fs::is_regular_file(path, ec)) images.push_back(path);
  }
  natural_sort(images);
  return images;
}

namespace {

ProcessResult sequence_steps(RunContext& context, const std::vector<fs::path>& image_paths) {
  Reporter& reporter = context.reporter;
  const ProcessingSettings& settings = context.settings;
  const std::vector<fs::path> images = _image_sequence_sources(image_paths);
  if (images.empty()) {
    reporter.log_message("log.no_frames_extracted", "警告: 処理できたフレームがありません。");
    return _process_failure("no images");
  }

  // The switch to GIF affects only this local copy; the settings keep the still format. That is
  // why the record is given the format explicitly further down.
  OutputFormat format = settings.output_format;
  if (!is_animation_format(format)) {
    format = OutputFormat::gif;
    reporter.log_message("log.image_sequence_requires_animation",
                         "画像シーケンス入力はGIFまたはWebP出力のみ対応のため、GIFに切り替えました。");
  }
  const std::string base_name = fit_output_stem(_get_image_sequence_base_name(images));
  create_input_folder(context, base_name);
  reporter.log_message("log.image_sequence_start", "{count}枚の画像からアニメーションを作成します。",
                       {{"count", static_cast<long long>(images.size())}});

  std::optional<InputMetadata> prepared = _prepare_image_sequence_frames(context, images);
  const std::string record_key = image_sequence_record_key(images);
  // After write errors the record is still stored and made current before the failure is returned,
  // so what was extracted remains on record. This test must precede the one for empty paths, which
  // returns without storing anything.
  if (prepared && prepared->write_errors) {
    context.metadata_records[record_key] = std::move(*prepared);
    context.current_record_key = record_key;
    return _write_error_failure(reporter);
  }
  if (!prepared || prepared->paths.empty()) return _process_failure("no frames prepared");
  // A reference into the context's map, not a copy: the duplicate removal and the edit pause below
  // work on the stored record itself.
  InputMetadata& record = context.metadata_records[record_key] = std::move(*prepared);
  context.current_record_key = record_key;
  record.output_format = format;
  reporter.log_message("log.image_sequence_prepared", "アニメーション用に {count}枚の画像を準備しました。",
                       {{"count", record.extracted}});
  if (const int skipped = record.images_skipped.value_or(0); skipped > 0)
    reporter.log_message("log.image_sequence_images_skipped",
                         "警告: {total}枚中 {skipped}枚の画像を読み込めなかったため除外しました。アニメーションは残りの {count}枚から作成します。",
                         {{"skipped", skipped}, {"total", static_cast<long long>(*record.frames_read) + skipped},
                          {"count", record.extracted}});

  if (settings.remove_duplicates_var) {
    std::vector<fs::path> files;
    for (const auto& path : record.paths) files.push_back(path_from_text(path));
    // The count is saved before set_paths replaces the list, because the log line reports the
    // difference: 40 before and 34 after gives 6 removed.
    const int before = record.extracted;
    remove_duplicate_images(files, _get_duplicate_threshold(settings), reporter);
    std::vector<std::string> kept;
    for (const auto& file : files) kept.push_back(path_text(file));
    record.set_paths(kept);
    reporter.log_message("log.duplicate_removal_complete", "✓ 重複削除完了: {removed}枚削除、{remaining}枚保存",
                         {{"removed", before - record.extracted}, {"remaining", record.extracted}});
  }
  // Checked again because duplicate removal may have changed the list since the first check.
  if (record.paths.empty()) {
    reporter.log_message("log.animation_no_frames_available", "警告: アニメーション生成に使用できるフレームがありません。");
    return _process_failure("no frames left");
  }
  if (settings.pause_after_animation) {
    if (!run_intermediate_edit_pause(context, record)) return _process_failure("no intermediate frames left");
    reporter.log_message("log.intermediate_edit_complete", "中間ファイルの編集が完了しました。アニメーション生成を再開します。");
  }
  reporter.set_status_message("status.generating_animation", "{name} からアニメーションを生成中...", {{"name", base_name}});
  return finish_animation(context, record, settings.use_video_name ? base_name : std::string("animation"),
                          SiteSizeCheck::skip);
}

}  // namespace

// Images "shots/1.png" and "shots/2.png" give "shots"; "a/1.png" and "b/2.png" give "1_sequence".
// Paths are made absolute and normal before comparing, so different spellings of one folder still
// count as the same.
std::string _get_image_sequence_base_name(const std::vector<fs::path>& naturally_sorted_images) {
  if (naturally_sorted_images.empty()) return "image_sequence";
  const fs::path first_folder = absolute_normal_path(naturally_sorted_images.front()).parent_path();
  bool one_folder = true;
  for (const auto& image : naturally_sorted_images)
    one_folder = one_folder && absolute_normal_path(image).parent_path() == first_folder;
  // The name is empty when the images lie directly in a root folder; the first image's stem is
  // used then.
  const std::string folder_name = path_text(first_folder.filename());
  if (one_folder && !folder_name.empty()) return folder_name;
  const std::string stem = path_text(naturally_sorted_images.front().stem());
  return stem.empty() ? std::string("image_sequence") : stem + "_sequence";
}

// Each path ends in a newline, which keeps neighbouring paths apart in the key. The order counts:
// the same images sorted differently give another key.
std::string image_sequence_record_key(const std::vector<fs::path>& naturally_sorted_images) {
  std::string key;
  for (const auto& image : naturally_sorted_images) key += path_text(image) + "\n";
  return key;
}

std::optional<InputMetadata> _prepare_image_sequence_frames(RunContext& context,
                                                            const std::vector<fs::path>& naturally_sorted_images) {
  // A crop and a range are assigned to the sequence's paths as the list shows them.
  std::vector<std::string> listed;
  // The same text forms serve both lookups, the range and the manual crop, so both are matched
  // against one identical list.
  for (const auto& image : naturally_sorted_images) listed.push_back(path_text(image));
  ImageSequenceSource source(context.reporter, naturally_sorted_images,
                             range_for_images(context.settings.input_ranges, listed));
  ExtractionParams params;
  params.crop.manual = _get_manual_crop_for_images(context.settings.manual_crop_settings, listed);
  params.crop.detect_letterbox = context.settings.auto_crop_letterbox;
  return extract_frames(context, source, params);
}

ProcessResult process_image_sequence(RunContext& context, const std::vector<fs::path>& image_paths) {
  try {
    // The catch below turns a standard exception from any step into a log line and a failure
    // result, so the caller gets a ProcessResult in that case too.
    return sequence_steps(context, image_paths);
  } catch (const std::exception& e) {
    context.reporter.log_message("log.error_image_sequence_unexpected",
                                 "エラー: 画像シーケンス処理中に予期しない問題が発生しました - {error}", {{"error", e.what()}});
    return _process_failure("error");
  }
}

}  // namespace vistrel
