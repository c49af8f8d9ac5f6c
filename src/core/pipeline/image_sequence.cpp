#include "core/pipeline/image_sequence.h"

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/pipeline/frame_limit.h"
#include "core/analysis/duplicate_detection.h"
#include "core/analysis/letterbox_detectors.h"
#include "core/crop/manual_crop.h"
#include "core/dispatch/reporter.h"
#include "core/imaging/image_file.h"
#include "core/inputs/file_types.h"
#include "core/inputs/natural_sort.h"
#include "core/pipeline/animation_outcome.h"
#include "core/pipeline/crop_choice.h"
#include "core/pipeline/frame_files.h"
#include "core/records/input_metadata.h"
#include "core/pipeline/process_input.h"
#include "core/pipeline/run_context.h"
#include "core/platform/file_writing.h"
#include "core/platform/paths.h"
#include "core/text/strings.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

std::string frame_file_name(std::size_t n) { return "image_sequence_" + frame_number_text(n) + ".png"; }

void delete_files(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    std::error_code ignored;
    fs::remove(path_from_text(path), ignored);
  }
}

cv::Mat to_bgra(const cv::Mat& image) {
  if (image.channels() == 4) return image;
  cv::Mat bgra;
  cv::cvtColor(image, bgra, image.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
  return bgra;
}

}  // namespace

std::vector<std::string> _image_sequence_sources(const std::vector<std::string>& paths) {
  std::vector<std::string> images;
  for (const auto& path : paths) {
    std::error_code ec;
    if (_is_image_file(path) && fs::is_regular_file(path_from_text(path), ec)) images.push_back(path);
  }
  natural_sort(images);
  return images;
}

namespace {

ProcessResult sequence_steps(RunContext& context, const std::vector<std::string>& image_paths) {
  Reporter& reporter = context.reporter;
  const ProcessingSettings& settings = context.settings;
  const std::vector<std::string> images = _image_sequence_sources(image_paths);
  if (images.empty()) {
    reporter.log_message("log.no_frames_extracted", "警告: 処理できたフレームがありません。");
    return _process_failure("no images");
  }

  std::string format(output_format_name(settings.output_format));
  if (format != "gif" && format != "webp") {
    format = "gif";
    reporter.log_message("log.image_sequence_requires_animation",
                         "画像シーケンス入力はGIFまたはWebP出力のみ対応のため、GIFに切り替えました。");
  }
  const std::string base_name = _get_image_sequence_base_name(images);
  create_input_folder(context, base_name);
  const long long count = static_cast<long long>(images.size());
  reporter.log_message("log.image_sequence_start", "{count}枚の画像からアニメーションを作成します。", {{"count", count}});

  const FrameLimitDecision decision = _determine_frame_limit(true, settings, context.translator(), &reporter);
  _log_limit_summary(reporter, decision.limit_sources, decision.frame_limit);
  if (decision.frame_limit && count > *decision.frame_limit)
    reporter.log_message("log.image_sequence_limit_reached",
                         "{label}: フレーム上限 {limit}枚のため、先頭 {limit}枚を使用し、残り {skipped}枚は使用しません。",
                         {{"label", binding_label_text(decision.binding_labels, context.translator())},
                          {"limit", *decision.frame_limit}, {"skipped", count - *decision.frame_limit}});

  CropInfo crop;
  if (const auto manual = _get_manual_crop_for_images(settings.manual_crop_settings, images)) {
    crop = *manual;
    _log_manual_crop_applied(reporter, crop);
  } else if (settings.auto_crop_letterbox) {
    std::vector<fs::path> files;
    for (const auto& image : images) files.push_back(path_from_text(image));
    crop = detect_and_report_letterbox(reporter, [&] { return detect_letterbox_from_images(files, reporter); });
  }

  auto [frames, reached_limit] = _prepare_image_sequence_frames(context, images, decision.frame_limit, crop);
  if (!frames || frames->empty()) return _process_failure("no frames prepared");

  MetadataInputs inputs;
  inputs.paths = *frames;
  inputs.total_frames = count;
  inputs.frame_interval = 1;
  inputs.extracted = static_cast<int>(frames->size());
  inputs.estimated = decision.frame_limit ? std::min<long long>(count, *decision.frame_limit) : count;
  inputs.is_animation_output = true;
  InputMetadata& record = context.metadata_records[image_sequence_record_key(images)] =
      _build_metadata(std::move(inputs), decision, settings);
  record.output_format = format;
  record.reached_limit = reached_limit;
  reporter.log_message("log.image_sequence_prepared", "アニメーション用に {count}枚の画像を準備しました。",
                       {{"count", record.extracted}});

  if (settings.remove_duplicates_var) {
    std::vector<fs::path> files;
    for (const auto& path : record.paths) files.push_back(path_from_text(path));
    const int before = record.extracted;
    remove_duplicate_images(files, _get_duplicate_threshold(settings), reporter);
    std::vector<std::string> kept;
    for (const auto& file : files) kept.push_back(path_text(file));
    record.set_paths(kept);
    reporter.log_message("log.duplicate_removal_complete", "✓ 重複削除完了: {removed}枚削除、{remaining}枚保存",
                         {{"removed", before - record.extracted}, {"remaining", record.extracted}});
  }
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

std::string _get_image_sequence_base_name(const std::vector<std::string>& naturally_sorted_images) {
  if (naturally_sorted_images.empty()) return "image_sequence";
  const fs::path first_folder = absolute_normal_path(path_from_text(naturally_sorted_images.front())).parent_path();
  bool one_folder = true;
  for (const auto& image : naturally_sorted_images)
    one_folder = one_folder && absolute_normal_path(path_from_text(image)).parent_path() == first_folder;
  const std::string folder_name = path_text(first_folder.filename());
  if (one_folder && !folder_name.empty()) return folder_name;
  const std::string stem = path_text(path_from_text(naturally_sorted_images.front()).stem());
  return stem.empty() ? std::string("image_sequence") : stem + "_sequence";
}

std::string image_sequence_record_key(const std::vector<std::string>& naturally_sorted_images) {
  std::string key;
  for (const auto& image : naturally_sorted_images) key += image + "\n";
  return key;
}

std::pair<std::optional<std::vector<std::string>>, bool> _prepare_image_sequence_frames(
    RunContext& context, const std::vector<std::string>& image_paths, std::optional<int> frame_limit,
    const CropInfo& crop) {
  Reporter& reporter = context.reporter;
  std::vector<std::string> images = image_paths;
  natural_sort(images);
  const int total = static_cast<int>(images.size());
  reporter._set_progress(0.0, static_cast<double>(std::max(1, total)));

  std::vector<std::string> prepared;
  bool reached_limit = false;
  std::optional<cv::Size> expected;
  try {
    for (int position = 0; position < total; ++position) {
      if (context.stopping()) {
        reporter.log_message("log.frame_extraction_stopped", "フレーム処理を中断しました");
        break;
      }
      if (frame_limit && static_cast<long long>(prepared.size()) >= *frame_limit) {
        reached_limit = true;
        break;
      }
      const std::string& image_path = images[static_cast<std::size_t>(position)];
      const std::string name = path_text(path_from_text(image_path).filename());
      try {
        const cv::Mat image = read_image_file(path_from_text(image_path));
        if (!expected) expected = image.size();
        if (image.size() != *expected) {
          reporter.log_message("log.image_sequence_size_mismatch",
                               "警告: 画像サイズが一致しません {name} ({width}x{height}) / 基準 {expected_width}x{expected_height}",
                               {{"name", name}, {"width", image.cols}, {"height", image.rows},
                                {"expected_width", expected->width}, {"expected_height", expected->height}});
          delete_files(prepared);
          return {std::nullopt, false};
        }
        const cv::Mat frame = _crop_pil_image_by_ratio(to_bgra(image), crop);
        std::vector<unsigned char> bytes;
        if (!cv::imencode(".png", frame, bytes)) throw std::runtime_error("PNG encoding failed");
        const fs::path output = context.final_output_path / frame_file_name(prepared.size());
        write_file_bytes(output, bytes);
        prepared.push_back(path_text(output));
      } catch (const std::exception& e) {
        reporter.log_message("log.image_sequence_load_error", "警告: 画像シーケンス読み込みエラー {name} - {error}",
                             {{"name", name}, {"error", e.what()}});
      }
      if (position % 5 == 0 || position == total - 1) reporter._set_progress(static_cast<double>(position + 1));
    }
  } catch (...) {
    delete_files(prepared);
    throw;
  }
  reporter._set_progress(static_cast<double>(std::max(1, total)));
  return {prepared, reached_limit};
}

ProcessResult process_image_sequence(RunContext& context, const std::vector<std::string>& image_paths) {
  try {
    return sequence_steps(context, image_paths);
  } catch (const std::exception& e) {
    context.reporter.log_message("log.error_image_sequence_unexpected",
                                 "エラー: 画像シーケンス処理中に予期しない問題が発生しました - {error}", {{"error", e.what()}});
    return _process_failure("error");
  }
}

}  // namespace vistrel
