#include "core/encoding/site_optimization.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <unistd.h>

#include "core/dispatch/reporter.h"
#include "core/encoding/animation_planner.h"
#include "core/encoding/still_encoding.h"
#include "core/imaging/alpha.h"
#include "core/imaging/image_header.h"
#include "core/platform/file_bytes.h"
#include "core/platform/paths.h"
#include "core/platform/thread_pool.h"
#include "core/text/format.h"
#include "core/text/strings.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

constexpr double BYTES_PER_MB = 1024.0 * 1024.0;
constexpr double ESTIMATE_HEADROOM = 0.95;

std::optional<std::int64_t> to_bytes(std::optional<double> mb) {
  if (!mb || *mb == 0) return std::nullopt;
  return static_cast<std::int64_t>(*mb * BYTES_PER_MB);
}

std::int64_t size_or_zero(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}


// A fresh folder "site_optimize_..." under the system's temporary folder.
fs::path make_backup_folder() {
  static std::atomic<unsigned> counter{0};
  for (;;) {
    const fs::path candidate = fs::temp_directory_path() / ("site_optimize_" + std::to_string(::getpid()) + "_" +
                                                            std::to_string(counter++));
    if (fs::create_directory(candidate)) return candidate;
  }
}

struct BackupFolder {
  fs::path path = make_backup_folder();
  bool keep = false;  // when it holds the only whole copy of a still
  ~BackupFolder() {
    if (keep) return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// A copy that keeps the file's modification time; like every write of a still
// it replaces `to` only once complete.
void copy_with_time(const fs::path& from, const fs::path& to) {
  const auto bytes = read_file_bytes(from);
  if (!bytes) throw fs::filesystem_error("cannot read file", from, std::make_error_code(std::errc::io_error));
  write_file_bytes(to, *bytes);
  std::error_code ignored;
  fs::last_write_time(to, fs::last_write_time(from), ignored);
}

// Copies every file's backup over it; false (having logged the first failure)
// when one could not be copied.
bool restore_from_backup(Reporter& reporter, const std::vector<fs::path>& files, const fs::path& backup) {
  for (const auto& file : files) {
    try {
      copy_with_time(backup / file.filename(), file);
    } catch (const std::exception& e) {
      log_write_error(reporter, path_text(file.filename()), e);
      return false;
    }
  }
  return true;
}

std::string scale_list_text(const std::vector<double>& scales) {
  std::string text = "[";
  for (std::size_t i = 0; i < scales.size(); ++i) {
    if (i) text += ", ";
    text += shortest_real_text(scales[i]);
  }
  return text + "]";
}

}  // namespace

std::vector<fs::path> _collect_image_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code type_error;
    if (!entry.is_regular_file(type_error)) continue;
    const std::string extension = ascii_lower(path_text(entry.path().extension()));
    if (extension == ".jpg" || extension == ".jpeg" || extension == ".png") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

StaticImageConstraints _evaluate_static_image_constraints(const std::vector<fs::path>& files,
                                                          std::optional<std::int64_t> total_limit_bytes,
                                                          std::optional<std::int64_t> file_limit_bytes,
                                                          std::optional<int> max_width, std::optional<int> max_height) {
  StaticImageConstraints result;
  for (const auto& file : files) {
    const std::int64_t size = size_or_zero(file);
    result.total_size_bytes += size;
    result.max_file_size_bytes = std::max(result.max_file_size_bytes, size);
    if (max_width || max_height) {
      if (const auto dimensions = read_image_size(file))
        result.dimension_scale = std::min(
            result.dimension_scale, _get_dimension_scale(dimensions->width, dimensions->height, max_width, max_height));
    }
  }
  result.total_size_mb = result.total_size_bytes / BYTES_PER_MB;
  result.max_file_size_mb = result.max_file_size_bytes / BYTES_PER_MB;
  result.within_total = !total_limit_bytes || result.total_size_bytes <= *total_limit_bytes;
  result.within_file = !file_limit_bytes || result.max_file_size_bytes <= *file_limit_bytes;
  result.within_dimensions = result.dimension_scale >= 0.999999999;
  return result;
}

std::int64_t get_total_file_size(const fs::path& folder, std::optional<std::string> extension) {
  std::int64_t total = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code type_error;
    if (!entry.is_regular_file(type_error)) continue;
    const std::string name = path_text(entry.path().filename());
    const bool matches = extension ? (name.size() >= extension->size() &&
                                      name.compare(name.size() - extension->size(), extension->size(), *extension) == 0)
                                   : entry.path().has_extension();
    if (matches) total += size_or_zero(entry.path());
  }
  return total;
}

StillRewrite resize_image_file(Reporter& reporter, const fs::path& path, double scale, int quality,
                               std::optional<int> max_width, std::optional<int> max_height, bool skip_unchanged) {
  const std::string name = path_text(path.filename());
  try {
    const auto bytes_read = read_file_bytes(path);
    const cv::Mat image = bytes_read ? cv::imdecode(*bytes_read, cv::IMREAD_UNCHANGED) : cv::Mat();
    if (image.empty()) {
      reporter.log_message("log.image_load_failed", "警告: 画像読み込み失敗 {name}", {{"name", name}});
      return StillRewrite::failed;
    }
    const double factor = std::min(scale, _get_dimension_scale(image.cols, image.rows, max_width, max_height));
    if (skip_unchanged && factor >= 1.0) return StillRewrite::done;
    cv::Mat resized = image;
    if (factor < 1.0) {
      const int width = std::max(1, static_cast<int>(std::nearbyint(image.cols * factor)));
      const int height = std::max(1, static_cast<int>(std::nearbyint(image.rows * factor)));
      cv::resize(image, resized, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    }
    const std::string extension = ascii_lower(path_text(path.extension()));
    std::vector<unsigned char> bytes;
    bool ok = false;
    if (extension == ".jpg" || extension == ".jpeg") {
      ok = cv::imencode(".jpg", _flatten_cv_alpha_to_bgr(resized), bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    } else {
      ok = cv::imencode(extension, resized, bytes);
    }
    if (!ok) {
      reporter.log_message("log.image_encode_failed", "警告: 画像エンコード失敗 {name}", {{"name", name}});
      return StillRewrite::failed;
    }
    try {
      write_file_bytes(path, bytes);
    } catch (const std::exception& e) {
      log_write_error(reporter, name, e);
      return StillRewrite::write_failed;
    }
    return StillRewrite::done;
  } catch (const std::exception& e) {
    reporter.log_message("log.image_resize_error", "警告: リサイズエラー {name} - {error}",
                         {{"name", name}, {"error", e.what()}});
    return StillRewrite::failed;
  }
}

StillPass resize_all_images_in_dir(Reporter& reporter, ThreadPool& pool, const fs::path& folder, double scale,
                                   int quality, std::optional<int> max_width, std::optional<int> max_height,
                                   bool skip_unchanged) {
  // Every still is independent: rewrite them on the worker threads.
  std::vector<std::future<StillRewrite>> results;
  for (const auto& file : _collect_image_files(folder)) {
    results.push_back(pool.submit([&reporter, file, scale, quality, max_width, max_height, skip_unchanged] {
      return resize_image_file(reporter, file, scale, quality, max_width, max_height, skip_unchanged);
    }));
  }
  StillPass pass;
  for (auto& result : results) {
    const StillRewrite rewrite = result.get();
    pass.all_done = pass.all_done && rewrite == StillRewrite::done;
    pass.write_failed = pass.write_failed || rewrite == StillRewrite::write_failed;
  }
  return pass;
}

SiteOptimizationResult optimize_for_site(const SiteOptimizationJob& job) {
  Reporter& reporter = job.reporter;
  const fs::path& folder = job.folder;
  const StillLimits& limits = job.limits;
  const std::string site = job.site_label.value_or(reporter.tr("limit.label_site", "サイト制限"));
  const auto total_limit = to_bytes(limits.max_size_mb);
  const auto file_limit = to_bytes(limits.max_file_size_mb);

  const std::vector<fs::path> files = _collect_image_files(folder);
  if (files.empty()) {
    reporter.log_message("log.site_no_images", "最適化する画像ファイルが見つかりません。");
    return {};
  }
  StaticImageConstraints state =
      _evaluate_static_image_constraints(files, total_limit, file_limit, limits.max_width, limits.max_height);
  if (state.all_met()) {
    reporter.log_message("log.site_optimization_complete", "✓ {site} 最適化完了: 最終サイズ {size:.2f}MB",
                         {{"site", site}, {"size", state.total_size_mb}});
    return {state.total_size_mb};
  }

  std::vector<double> estimates;
  if (!state.within_total) {
    reporter.log_message("log.site_reduce_total", "{site}: 合計サイズを {current:.2f}MB → {limit}MB に調整します",
                         {{"site", site}, {"current", state.total_size_mb}, {"limit", *limits.max_size_mb}});
    estimates.push_back(std::sqrt(*total_limit * ESTIMATE_HEADROOM / static_cast<double>(state.total_size_bytes)));
  }
  if (!state.within_file) {
    reporter.log_message("log.site_reduce_file", "{site}: 1ファイル上限を {current:.2f}MB → {limit}MB に調整します",
                         {{"site", site}, {"current", state.max_file_size_mb}, {"limit", *limits.max_file_size_mb}});
    estimates.push_back(std::sqrt(*file_limit * ESTIMATE_HEADROOM / static_cast<double>(state.max_file_size_bytes)));
  }
  double estimate = estimates.empty() ? 1.0 : *std::min_element(estimates.begin(), estimates.end());
  if (state.dimension_scale < 1.0) estimate = std::min(estimate, state.dimension_scale);
  estimate = std::clamp(estimate, 0.01, 1.0);
  double start = estimate < 1.0 ? std::min(1.0, estimate + 0.1) : estimate;
  if (state.dimension_scale < 1.0) start = std::min(start, state.dimension_scale);

  const std::vector<double> scales = _build_scale_candidates(start, state.dimension_scale);
  reporter.log_message("log.site_scale_estimated", "{site}: 推定スケール {estimated:.2f} → 開始 {start:.2f}",
                       {{"site", site}, {"estimated", estimate}, {"start", start}});
  reporter.log_message("log.site_scale_list", "{site}: 試行スケール {scales}",
                       {{"site", site}, {"scales", scale_list_text(scales)}});

  reporter.log_message("log.site_backup_in_progress", "{site} 用に元データを一時バックアップ中...", {{"site", site}});
  std::optional<BackupFolder> made;
  try {
    made.emplace();
    for (const auto& file : files) copy_with_time(file, made->path / file.filename());
  } catch (const std::exception& e) {
    // Nothing was changed yet: the stills stay as they are. What refused
    // was the temporary folder, which may lie on another disk than the
    // output; the user is sent there.
    std::error_code ec;
    const fs::path temporary = made ? made->path.parent_path() : fs::temp_directory_path(ec);
    const auto* file_error = dynamic_cast<const fs::filesystem_error*>(&e);
    const std::string reason = file_error ? file_error->code().message() : e.what();
    reporter.log_message("log.site_backup_failed",
                         "警告: 元の画像を一時フォルダ {folder} にバックアップできませんでした ({error})。"
                         "画像は変更していません。このフォルダの空き容量と書き込み権限を確認してください。",
                         {{"folder", path_text(temporary)}, {"error", reason}});
    return {get_total_file_size(folder) / BYTES_PER_MB, false, true};
  }
  BackupFolder& backup = *made;
  // A still that could not be written ends the optimisation with the
  // originals back in place; if even that fails, the backup is their only
  // whole copy and stays.
  auto end_with_write_failure = [&]() -> SiteOptimizationResult {
    if (restore_from_backup(reporter, files, backup.path)) {
      reporter.log_message("log.site_originals_restored", "元の画像に戻しました。");
    } else {
      backup.keep = true;
      reporter.log_message("log.site_backup_kept", "元の画像をすべては戻せませんでした。元の画像は {path} に残しています。",
                           {{"path", path_text(backup.path)}});
    }
    return {get_total_file_size(folder) / BYTES_PER_MB, true};
  };

  bool met = false;
  for (double scale : scales) {
    reporter.log_message("log.site_trial_scale", "{site}: スケール {scale:.2f} ({percent}%) を試行",
                         {{"site", site}, {"scale", scale}, {"percent", static_cast<int>(scale * 100)}});
    if (!restore_from_backup(reporter, files, backup.path)) return end_with_write_failure();
    const StillPass pass = resize_all_images_in_dir(reporter, job.pool, folder, scale, job.jpeg_quality,
                                                    limits.max_width, limits.max_height, scale >= 1.0);
    if (pass.write_failed) return end_with_write_failure();
    state = _evaluate_static_image_constraints(files, total_limit, file_limit, limits.max_width, limits.max_height);
    if (state.all_met() && pass.all_done) {
      reporter.log_message("log.site_optimization_complete", "✓ {site} 最適化完了: 最終サイズ {size:.2f}MB",
                           {{"site", site}, {"size", state.total_size_mb}});
      met = true;
      break;
    }
    reporter.log_message("log.site_trial_result", "  結果: {size:.2f}MB（制限超過のため次を試行）",
                         {{"size", state.total_size_mb}});
  }
  if (!met)
    reporter.log_message("log.site_min_scale_exceeded",
                         "警告: 最小スケールでも {site} 制限を満たせませんでした。最終サイズ {size:.2f}MB",
                         {{"site", site}, {"size", state.total_size_mb}});
  return {get_total_file_size(folder) / BYTES_PER_MB};
}

}  // namespace vistrel
