#include "core/encoding/animation_driver.h"

#include <filesystem>
#include <variant>

#include "core/dispatch/reporter.h"
#include "core/encoding/animation_frame_source.h"
#include "core/encoding/animation_timing.h"
#include "core/encoding/gif_animation.h"
#include "core/encoding/still_encoding.h"
#include "core/encoding/webp_animation.h"
#include "core/imaging/image_read_error.h"
#include "core/pipeline/run_context.h"
#include "core/platform/ordered_work.h"
#include "core/platform/paths.h"
#include "core/text/strings.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

constexpr double BYTES_PER_MB = 1024.0 * 1024.0;

std::string upper_case(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

struct LoadedFrames {
  std::vector<fs::path> files;
  cv::Size first_size;
  std::int64_t total_bytes = 0;
  bool stopped = false;
};

// Decodes every frame file once, on the workers, to learn which ones load:
// the writers may only count on those, and the user hears about the others
// before any encoding starts. The pixels are not kept; the writers decode
// again what they need, so memory does not grow with the frame count.
LoadedFrames load_frames(RunContext& context, const std::vector<std::string>& paths) {
  struct Loaded {
    std::int64_t size_bytes = 0;
    std::variant<cv::Size, std::string> frame;  // size, or the load error
  };
  LoadedFrames loaded;
  ThreadPool& pool = context.workers();
  run_ordered(
      pool, paths.size(), ordered_work_window(pool),
      [&](std::size_t i) {
        const fs::path path = path_from_text(paths[i]);
        Loaded result;
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (!ec) result.size_bytes = static_cast<std::int64_t>(size);
        try {
          result.frame = load_animation_frame(path).size();
        } catch (const std::exception& e) {
          result.frame = std::string(e.what());
        }
        return result;
      },
      [&](std::size_t i, Loaded result) {
        loaded.total_bytes += result.size_bytes;
        if (const auto* error = std::get_if<std::string>(&result.frame)) {
          context.reporter.log_message("log.frame_load_error", "警告: フレーム読み込みエラー {name} - {error}",
                                       {{"name", path_text(path_from_text(paths[i]).filename())}, {"error", *error}});
        } else {
          if (loaded.files.empty()) loaded.first_size = std::get<cv::Size>(result.frame);
          loaded.files.push_back(path_from_text(paths[i]));
        }
        // Decoding thousands of frames takes a while: a stop ends it early.
        if (context.stopping()) {
          loaded.stopped = true;
          return false;
        }
        return true;
      });
  return loaded;
}

}  // namespace

void generate_animation(RunContext& context, InputMetadata& record, const std::string& base_name) {
  if (!record.is_animation_output) return;
  Reporter& reporter = context.reporter;
  if (record.paths.empty()) {
    reporter.log_message("log.animation_no_frames_available", "警告: アニメーション生成に使用できるフレームがありません。");
    return;
  }
  const std::string format =
      ascii_lower(record.output_format.empty() ? context.settings.output_format : record.output_format);
  const fs::path output_path = context.final_output_path / path_from_text(base_name + "." + format);
  record.animation_path = path_text(output_path);
  record.animation_aborted = false;

  const auto frame_count = static_cast<long long>(record.paths.size());
  record.animation_fps_override = get_animation_fps_override(context.settings, format);
  record.animation_fps = _compute_animation_fps(record, frame_count);
  if (record.animation_fps_override) {
    reporter.log_message("log.animation_start_with_override",
                         "アニメーション生成開始: {format} / フレーム {count}枚 / フレームレート {fps:.2f}fps（手動指定）",
                         {{"format", upper_case(format)}, {"count", frame_count}, {"fps", *record.animation_fps}});
  } else {
    reporter.log_message("log.animation_start_auto",
                         "アニメーション生成開始: {format} / フレーム {count}枚 / フレームレート 自動",
                         {{"format", upper_case(format)}, {"count", frame_count}});
  }

  reporter._set_progress_indeterminate(true, std::nullopt, std::nullopt, 50, true);
  bool completed = false;
  // Whatever way the generation ends, the bar is determinate again.
  struct ProgressRestore {
    Reporter& reporter;
    const bool& completed;
    double maximum;
    ~ProgressRestore() { reporter._set_progress_indeterminate(false, completed ? maximum : 0.0, maximum); }
  } restore{reporter, completed, static_cast<double>(std::max<long long>(1, frame_count))};

  const LoadedFrames loaded = load_frames(context, record.paths);
  if (!loaded.stopped && loaded.files.empty()) {
    reporter.log_message("log.animation_frames_load_failed", "警告: アニメーション用のフレーム読込に失敗しました。");
    return;
  }
  record.frames_total_size_bytes = loaded.total_bytes;
  if (loaded.stopped || context.stopping()) {
    record.animation_aborted = true;
    record.animation_path.reset();
    reporter.log_message("log.animation_generation_stopped", "停止要求を検知したためアニメーション生成を中止します。");
    return;
  }

  const AnimationFrameSource frames(
      loaded.files, loaded.first_size,
      format == "webp" ? WEBP_SCALED_FRAME_BUDGET_BYTES : DEFAULT_SCALED_FRAME_BUDGET_BYTES);
  try {
    if (format == "webp") {
      _generate_webp_animation(context, frames, output_path, record, loaded.total_bytes);
    } else {
      _generate_gif_animation(context, frames, output_path, record, loaded.total_bytes);
    }
    completed = !record.animation_aborted;
  } catch (const std::exception& e) {
    record.animation_error = e.what();
    reporter.log_message("log.animation_generation_failed", "エラー: アニメーション生成に失敗しました - {error}",
                         {{"error", e.what()}});
  }

  if (record.animation_aborted) {
    record.animation_path.reset();
    return;
  }
  std::error_code ec;
  const auto size = fs::file_size(output_path, ec);
  if (!ec && fs::is_regular_file(output_path, ec)) {
    record.animation_size_bytes = static_cast<std::int64_t>(size);
    record.animation_size_mb = static_cast<double>(size) / BYTES_PER_MB;
  } else {
    reporter.log_message("log.animation_file_missing", "警告: アニメーションファイルが生成されませんでした。");
  }
}

int _cleanup_animation_frames(RunContext& context, InputMetadata& record, bool suppress_log) {
  int removed = 0;
  for (const auto& path : record.paths) {
    std::error_code ec;
    if (fs::remove(path_from_text(path), ec) && !ec) ++removed;
  }
  record.set_paths({});
  context.extracted_images.clear();
  if (removed > 0 && !suppress_log)
    context.reporter.log_message("log.removed_temp_frames", "連番静止画 {count}枚を削除しました。", {{"count", removed}});
  return removed;
}

}  // namespace vistrel
