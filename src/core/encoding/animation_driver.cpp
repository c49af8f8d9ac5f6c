#include "core/encoding/animation_driver.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>

#include "core/dispatch/reporter.h"
#include "core/encoding/gif_animation.h"
#include "core/encoding/webp_animation.h"
#include "core/imaging/image_read_error.h"
#include "core/platform/file_bytes.h"
#include "core/platform/ordered_work.h"
#include "core/platform/paths.h"
#include "core/records/site_limits.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// The benchmarks' switch back to the search that writes every step in full
// (bench/fit_identity.sh compares the files the two keep). Not an option:
// users have no reason to want the slower search.
bool plain_search_requested() {
  const char* value = std::getenv("VISTREL_PLAIN_FIT");
  return value && *value && std::string_view(value) != "0";
}

// "GIF", "WEBP" for the log.
std::string format_label(OutputFormat format) {
  std::string text(output_format_name(format));
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

struct LoadedFrames {
  std::vector<fs::path> files;
  cv::Size first_size;
  std::int64_t total_bytes = 0;
  // The bytes of the files weighted by how much of each changed since the
  // frame before it; a file this run did not write counts whole.
  double changed_bytes = 0;
  bool stopped = false;
};

// The frame's size when the file holds exactly what this run wrote into it
// (it then decodes as it did before it was written); nothing otherwise.
// What this run wrote into the file, when the file still holds exactly
// that (it then decodes as it did before it was written); nothing otherwise.
const WrittenFrame* written_if_unchanged(const fs::path& path, const std::string& path_key,
                                         const WrittenFrames* written_frames) {
  if (!written_frames) return nullptr;
  const auto written = written_frames->find(path_key);
  if (written == written_frames->end()) return nullptr;
  std::error_code ec;
  if (fs::file_size(path, ec) != written->second.size_bytes || ec) return nullptr;
  const std::optional<std::vector<unsigned char>> bytes = read_file_bytes(path);
  if (!bytes || bytes->size() != written->second.size_bytes ||
      digest_of_frame_bytes(*bytes) != written->second.digest)
    return nullptr;
  return &written->second;
}

// Learns, on the workers, which frame files load: the writers may only
// count on those, and the user hears about the others before any encoding
// starts. A file this run wrote and nobody changed since is known to load;
// any other is decoded. The pixels are not kept; the writers decode again
// what they need, so memory does not grow with the frame count.
LoadedFrames load_frames(const AnimationJob& job) {
  const std::vector<std::string>& paths = job.frame_paths;
  struct Loaded {
    std::int64_t size_bytes = 0;
    std::variant<cv::Size, std::string> frame;  // size, or the load error
    double changed_share = 1.0;
  };
  LoadedFrames loaded;
  ThreadPool& pool = job.pool;
  run_ordered(
      pool, paths.size(), ordered_work_window(pool),
      [&](std::size_t i) {
        const fs::path path = path_from_text(paths[i]);
        Loaded result;
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (!ec) result.size_bytes = static_cast<std::int64_t>(size);
        if (const WrittenFrame* unchanged = written_if_unchanged(path, paths[i], job.written_frames)) {
          result.frame = cv::Size(unchanged->width, unchanged->height);
          result.changed_share = unchanged->changed_share;
          return result;
        }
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
          job.reporter.log_message("log.frame_load_error", "警告: フレーム読み込みエラー {name} - {error}",
                                   {{"name", path_text(path_from_text(paths[i]).filename())}, {"error", *error}});
        } else {
          const bool first = loaded.files.empty();
          if (first) loaded.first_size = std::get<cv::Size>(result.frame);
          loaded.files.push_back(path_from_text(paths[i]));
          loaded.changed_bytes += static_cast<double>(result.size_bytes) * (first ? 1.0 : result.changed_share);
        }
        // Decoding thousands of frames takes a while: a stop ends it early.
        if (job.stop.load(std::memory_order_relaxed)) {
          loaded.stopped = true;
          return false;
        }
        return true;
      });
  return loaded;
}

// What the user may not expect of the kept file's timing: a length kept
// only at 20 ms a frame, or, with the length not kept, a clip that the
// fitting cut to fewer than half its frames and so plays much faster.
void report_timing(Reporter& reporter, const FrameRateBasis& frame_rate, const FittedAttempt& fitted,
                   std::size_t frames_given) {
  const std::optional<double> clip = frame_rate.clip_seconds;
  if (!clip || *clip <= 0 || fitted.duration_seconds <= 0) return;
  if (frame_rate.kept_length_seconds()) {
    // The delays add up to the length within half a unit, unless each frame needed its 20 ms.
    if (fitted.duration_seconds > *clip + 0.01)
      reporter.log_message(
          "log.keep_length_too_short",
          "情報: {clip_seconds:.2f}秒に{count}フレームでは1フレームが20ミリ秒未満になり、正しく再生されないため、各フレームを20ミリ秒とします（再生時間 {animation_seconds:.2f}秒）。",
          {{"count", fitted.frame_count}, {"clip_seconds", *clip}, {"animation_seconds", fitted.duration_seconds}});
    return;
  }
  const double factor = *clip / fitted.duration_seconds;
  // Said only where it plays faster: a low custom rate may play it slower still.
  if (static_cast<std::size_t>(fitted.frame_count) * 2 >= frames_given || factor < 1.05) return;
  reporter.log_message(
      "log.fit_plays_faster",
      "警告: サイズに合わせて {total}枚中 {kept}枚に減らしたため、アニメーションは元の{factor:.1f}倍の速さで再生されます（{clip_seconds:.1f}秒 → {animation_seconds:.1f}秒）。「{setting}」（--keep-length）をオンにすると元の長さを保ちます。",
      {{"kept", fitted.frame_count},
       {"total", static_cast<long long>(frames_given)},
       {"factor", factor},
       {"clip_seconds", *clip},
       {"animation_seconds", fitted.duration_seconds},
       {"setting", reporter.tr("checkbox.keep_clip_length", "元の長さを保つ")}});
}

}  // namespace

AnimationResult generate_animation(const AnimationJob& job) {
  AnimationResult result;
  Reporter& reporter = job.reporter;
  if (job.frame_paths.empty()) {
    reporter.log_message("log.animation_no_frames_available", "警告: アニメーション生成に使用できるフレームがありません。");
    return result;
  }
  result.path = job.output_path;

  const auto frame_count = static_cast<long long>(job.frame_paths.size());
  const FrameRateBasis& frame_rate = job.settings.frame_rate;
  result.fps = _compute_animation_fps(frame_rate, frame_count);
  if (const auto length = frame_rate.kept_length_seconds()) {
    reporter.log_message("log.animation_start_keep_length",
                         "アニメーション生成開始: {format} / フレーム {count}枚 / 元の長さ {seconds:.2f}秒を保持",
                         {{"format", format_label(job.format)}, {"count", frame_count}, {"seconds", *length}});
  } else if (frame_rate.fps_override) {
    reporter.log_message("log.animation_start_with_override",
                         "アニメーション生成開始: {format} / フレーム {count}枚 / フレームレート {fps:.2f}fps（手動指定）",
                         {{"format", format_label(job.format)}, {"count", frame_count}, {"fps", *result.fps}});
  } else {
    reporter.log_message("log.animation_start_auto",
                         "アニメーション生成開始: {format} / フレーム {count}枚 / フレームレート 自動",
                         {{"format", format_label(job.format)}, {"count", frame_count}});
  }
  if (frame_rate.keep_clip_length && !frame_rate.kept_length_seconds())
    reporter.log_message("log.keep_length_unknown", "情報: この入力には再生時間がないため、フレームレートで再生します。");

  reporter._set_progress_indeterminate(true, std::nullopt, std::nullopt, 50, true);
  // Until the first attempt names itself, the status line says what the
  // wait is for: every frame file is read once here.
  reporter.set_status_message("status.measuring_frames", "{name} 用のフレーム {count}枚を計測中...",
                              {{"name", path_text(job.output_path.filename())}, {"count", frame_count}});
  bool completed = false;
  // Whatever way the generation ends, the bar is determinate again.
  struct ProgressRestore {
    Reporter& reporter;
    const bool& completed;
    double maximum;
    ~ProgressRestore() { reporter._set_progress_indeterminate(false, completed ? maximum : 0.0, maximum); }
  } restore{reporter, completed, static_cast<double>(std::max<long long>(1, frame_count))};

  const LoadedFrames loaded = load_frames(job);
  if (!loaded.stopped && loaded.files.empty()) {
    reporter.log_message("log.animation_frames_load_failed", "警告: アニメーション用のフレーム読込に失敗しました。");
    return result;
  }
  result.frames_total_size_bytes = loaded.total_bytes;
  if (loaded.stopped || job.stop.load(std::memory_order_relaxed)) {
    result.aborted = true;
    result.path.reset();
    reporter.log_message("log.animation_generation_stopped", "停止要求を検知したためアニメーション生成を中止します。");
    return result;
  }

  const bool webp = job.format == OutputFormat::webp;
  const AnimationFrameSource frames(loaded.files, loaded.first_size,
                                    webp ? WEBP_SCALED_FRAME_BUDGET_BYTES : DEFAULT_SCALED_FRAME_BUDGET_BYTES);
  // A GIF that draws only what changed pays for each frame's changes, not
  // for the whole frame: its size estimates start from those.
  std::int64_t estimate_bytes = loaded.total_bytes;
  if (!webp && job.settings.gif_changes_only) {
    estimate_bytes = std::max<std::int64_t>(1, static_cast<std::int64_t>(loaded.changed_bytes));
    if (job.settings.limits.site_optimize_mode)
      reporter.log_message("log.gif_changes_estimate",
                           "GIF変化部分のみ描画: フレーム合計 {total:.2f}MB のうち、前のフレームから変わる部分は約 {changed:.2f}MB です。",
                           {{"total", static_cast<double>(loaded.total_bytes) / BYTES_PER_MB},
                            {"changed", static_cast<double>(estimate_bytes) / BYTES_PER_MB}});
  }
  const AnimationFitJob fit_job{.frames = frames,
                                .output_path = job.output_path,
                                .total_frame_bytes = estimate_bytes,
                                .settings = job.settings,
                                .reporter = job.reporter,
                                .pool = job.pool,
                                .stop = job.stop,
                                .plain_search = plain_search_requested()};
  try {
    const FitResult fit = webp ? _generate_webp_animation(fit_job) : _generate_gif_animation(fit_job);
    result.fitted = fit.fitted;
    result.steps = fit.steps;
    result.aborted = fit.aborted;
    if (fit.save_error) {
      result.error = *fit.save_error;
      reporter.log_message("log.animation_generation_failed", "エラー: アニメーション生成に失敗しました - {error}",
                           {{"error", *fit.save_error}});
    }
    if (fit.size_bytes) {
      result.size_bytes = *fit.size_bytes;
      result.size_mb = static_cast<double>(*fit.size_bytes) / BYTES_PER_MB;
    }
    completed = !result.aborted && !fit.save_error;
    if (fit.fitted) report_timing(reporter, frame_rate, *fit.fitted, loaded.files.size());
  } catch (const std::exception& e) {
    result.error = e.what();
    reporter.log_message("log.animation_generation_failed", "エラー: アニメーション生成に失敗しました - {error}",
                         {{"error", e.what()}});
  }

  if (result.aborted) {
    result.path.reset();
    return result;
  }
  std::error_code ec;
  const auto size = fs::file_size(job.output_path, ec);
  if (!ec && fs::is_regular_file(job.output_path, ec)) {
    result.size_bytes = static_cast<std::int64_t>(size);
    result.size_mb = static_cast<double>(size) / BYTES_PER_MB;
  } else {
    reporter.log_message("log.animation_file_missing", "警告: アニメーションファイルが生成されませんでした。");
  }
  return result;
}

int _cleanup_animation_frames(Reporter& reporter, const std::vector<std::string>& frame_paths, bool suppress_log) {
  int removed = 0;
  for (const auto& path : frame_paths) {
    std::error_code ec;
    if (fs::remove(path_from_text(path), ec) && !ec) ++removed;
  }
  if (removed > 0 && !suppress_log)
    reporter.log_message("log.removed_temp_frames", "連番静止画 {count}枚を削除しました。", {{"count", removed}});
  return removed;
}

}  // namespace vistrel
