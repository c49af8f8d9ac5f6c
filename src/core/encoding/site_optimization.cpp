/*
 * Shrinks a folder's stills until they meet a site's size and dimension limits, or until the list
 * of scales runs out. optimize_for_site measures the stills, estimates a starting scale, copies
 * the originals to a BackupFolder and then tries one scale after another. Each trial restores the
 * originals, rewrites them on the thread pool and measures again. A stop or a failed write puts
 * the originals back, and the backup folder goes when the work ends unless it holds the only whole
 * copy. Folders left behind by killed programs are cleared before a new one is made.
 */
#include "core/encoding/site_optimization.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <future>
#include <string_view>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/dispatch/reporter.h"
#include "core/encoding/animation_planner.h"
#include "core/encoding/still_encoding.h"
#include "core/imaging/alpha.h"
#include "core/imaging/image_header.h"
#include "core/imaging/still_decoder.h"
#include "core/platform/file_bytes.h"
#include "core/platform/file_lock.h"
#include "core/platform/paths.h"
#include "core/platform/private_files.h"
#include "core/platform/processes.h"
#include "core/platform/user_paths.h"
#include "core/platform/thread_pool.h"
#include "core/records/site_limits.h"
#include "core/text/format.h"
#include "core/text/strings.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// Aims the estimate at 95% of a limit, since file size follows the scale only roughly.
constexpr double ESTIMATE_HEADROOM = 0.95;

// A file whose size cannot be read counts as 0 instead of ending the sum with an exception.
std::int64_t size_or_zero(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}


constexpr std::string_view BACKUP_PREFIX = "site_optimize_";
// Held locked by the program that made the folder for as long as it works.
constexpr std::string_view OWNER_MARK = ".vistrel-owner";

// Relaxed order is enough because only the flag itself is read; no other data is handed over
// through it. A null pointer means that no stop can be asked for.
bool stop_asked(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// The process id in a backup folder's name, "site_optimize_<id>_<n>".
std::optional<int> backup_owner(std::string_view name) {
  // "site_optimize_4711_3" gives 4711. A name without the second number, with anything but digits
  // in either part, or with an id too large for an int gives nothing, so clear_abandoned_backups
  // leaves that folder alone.
  if (!name.starts_with(BACKUP_PREFIX)) return std::nullopt;
  name.remove_prefix(BACKUP_PREFIX.size());
  const auto underscore = name.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const std::string_view id = name.substr(0, underscore), number = name.substr(underscore + 1);
  auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  int process_id = 0;
  if (!digits(id) || !digits(number) ||
      std::from_chars(id.data(), id.data() + id.size(), process_id).ec != std::errc{})
    return std::nullopt;
  return process_id;
}

// A fresh folder "site_optimize_<process id>_<n>" in the temporary folder,
// with its owner mark held; removed with everything in it at the end unless
// it was kept.
class BackupFolder {
 public:
  // Throws filesystem_error naming the temporary folder when it takes no folder.
  explicit BackupFolder(const fs::path& temporary_folder) {
    // Shared by all jobs of this process, so that two of them running at once try different names.
    static std::atomic<unsigned> counter{0};
    const std::string process_id = std::to_string(platform::current_process_id());
    for (;;) {
      const fs::path candidate = temporary_folder / (std::string(BACKUP_PREFIX) + process_id + "_" +
                                                      std::to_string(counter++));
      std::error_code ec;
      // True only for the caller that really created the folder, so a folder that already exists
      // is never adopted; the loop goes on to the next number.
      if (fs::create_directory(candidate, ec)) {
        path_ = candidate;
        break;
      }
      // A name already taken (a file, a link, another folder) is passed over.
      if (ec && ec != std::errc::file_exists) throw fs::filesystem_error("cannot create folder", temporary_folder, ec);
    }
    // Held until the destructor or keep() gives it up, which is how clear_abandoned_backups in
    // another process can tell that this folder is in use.
    owner_ = platform::FileLock::try_acquire(path_ / OWNER_MARK);
  }
  BackupFolder(const BackupFolder&) = delete;
  BackupFolder& operator=(const BackupFolder&) = delete;
  ~BackupFolder() {
    if (kept_) return;
    if (owner_) owner_->remove_and_release();  // first, so that the folder can go on Windows too
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  // It holds the only whole copy of a still: it stays, without the mark, so
  // that no later run takes it for abandoned.
  void keep() {
    // Set before the mark is given up, so that the destructor leaves the folder and its contents
    // in place.
    kept_ = true;
    if (owner_) owner_->remove_and_release();
  }

 private:
  fs::path path_;
  std::optional<platform::FileLock> owner_;
  bool kept_ = false;
};

// A copy that keeps the file's modification time; like every write of a still
// it replaces `to` only once complete.
void copy_with_time(const fs::path& from, const fs::path& to) {
  // The whole file is in memory before anything is written, so a source that cannot be read leaves
  // the target untouched.
  const auto bytes = read_file_bytes(from);
  if (!bytes) throw fs::filesystem_error("cannot read file", from, std::make_error_code(std::errc::io_error));
  write_file_bytes(to, *bytes);
  std::error_code ignored;
  // Failing to set the time is ignored, because the copied content is already complete.
  fs::last_write_time(to, fs::last_write_time(from), ignored);
}

// Copies every file's backup over it; false (having logged the first failure)
// when one could not be copied.
bool restore_from_backup(Reporter& reporter, const std::vector<fs::path>& files, const fs::path& backup) {
  // Backups are found by file name alone, which is unambiguous because the stills all come from
  // one folder. The first failure ends the loop, so the files after it keep whatever the last
  // trial wrote.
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

// Log text such as "[0.6, 0.5]".
std::string scale_list_text(const std::vector<double>& scales) {
  std::string text = "[";
  for (std::size_t i = 0; i < scales.size(); ++i) {
    if (i) text += ", ";
    text += shortest_real_text(scales[i]);
  }
  return text + "]";
}

}  // namespace

// A folder that cannot be opened gives an empty list. The owner mark has none of these extensions,
// so no still collected here can share its name in the backup folder.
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

// Adds up the sizes, finds the largest file and keeps the smallest dimension scale, that is, the
// one of the still that must shrink most. A limit that is absent counts as met, and an empty list
// meets everything. optimize_for_site calls it before the first trial and again after each pass.
StaticImageConstraints _evaluate_static_image_constraints(const std::vector<fs::path>& files,
                                                          std::optional<std::int64_t> total_limit_bytes,
                                                          std::optional<std::int64_t> file_limit_bytes,
                                                          std::optional<int> max_width, std::optional<int> max_height) {
  StaticImageConstraints result;
  for (const auto& file : files) {
    const std::int64_t size = size_or_zero(file);
    result.total_size_bytes += size;
    result.max_file_size_bytes = std::max(result.max_file_size_bytes, size);
    // Image sizes are read only when a width or height cap exists. A still whose size cannot be
    // read has no say in the dimension scale.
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
  // The small tolerance keeps a rounding error in the computed scale from counting as a still that
  // is too large.
  result.within_dimensions = result.dimension_scale >= 0.999999999;
  return result;
}

// The given extension is compared with the end of the name, case included: ".png" matches "a.png"
// but not "a.PNG". A folder that cannot be opened gives 0.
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

// Decodes the still from memory, shrinks it by the smaller of the asked scale and what its own
// caps require, and encodes it in the format of its extension. Failures come back as a
// StillRewrite value instead of an exception, with writing kept apart from the rest:
// optimize_for_site gives up on a failed write, but goes on to the next scale after a still that
// could not be read or encoded.
StillRewrite resize_image_file(Reporter& reporter, const fs::path& path, double scale, int quality,
                               std::optional<int> max_width, std::optional<int> max_height, bool skip_unchanged) {
  const std::string name = path_text(path.filename());
  try {
    const auto bytes_read = read_file_bytes(path);
    // Unreadable bytes become an empty image, so both kinds of load failure are reported in one
    // place.
    const cv::Mat image = bytes_read ? decode_still(*bytes_read).image : cv::Mat();
    if (image.empty()) {
      reporter.log_message("log.image_load_failed", "警告: 画像読み込み失敗 {name}", {{"name", name}});
      return StillRewrite::failed;
    }
    const double factor = std::min(scale, _get_dimension_scale(image.cols, image.rows, max_width, max_height));
    // Leaves the file's bytes as they are; encoding a JPEG again at full size would lose quality
    // for nothing.
    if (skip_unchanged && factor >= 1.0) return StillRewrite::done;
    cv::Mat resized = image;
    if (factor < 1.0) {
      // Rounded to the nearest pixel and kept at 1 or more, since a very thin image at a small
      // scale would otherwise round to a side of 0, which cv::resize refuses. A side of 30 at 0.01
      // gives 0.3, then 0, then 1.
      const int width = std::max(1, static_cast<int>(std::nearbyint(image.cols * factor)));
      const int height = std::max(1, static_cast<int>(std::nearbyint(image.rows * factor)));
      cv::resize(image, resized, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    }
    const std::string extension = ascii_lower(path_text(path.extension()));
    std::vector<unsigned char> bytes;
    bool ok = false;
    if (extension == ".jpg" || extension == ".jpeg") {
      // JPEG has no alpha channel, so transparency is flattened first.
      ok = cv::imencode(".jpg", _flatten_cv_alpha_to_bgr(resized), bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    } else {
      // The lower-case extension selects the encoder. The quality setting is not used here, so a
      // PNG gets smaller only by having fewer pixels.
      ok = cv::imencode(extension, resized, bytes);
    }
    if (!ok) {
      reporter.log_message("log.image_encode_failed", "警告: 画像エンコード失敗 {name}", {{"name", name}});
      return StillRewrite::failed;
    }
    try {
      // Has its own try block so that a failed write is not reported as a resize error by the
      // outer one.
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

// Submits one task per still and then waits for every result, so no task still refers to the
// reporter or the stop flag once the pass returns.
StillPass resize_all_images_in_dir(Reporter& reporter, ThreadPool& pool, const fs::path& folder, double scale,
                                   int quality, std::optional<int> max_width, std::optional<int> max_height,
                                   bool skip_unchanged, const std::atomic<bool>* stop) {
  // Every still is independent: rewrite them on the worker threads.
  std::vector<std::future<StillRewrite>> results;
  for (const auto& file : _collect_image_files(folder)) {
    // The path is captured by value because the loop variable is gone by the time the task runs.
    results.push_back(pool.submit([&reporter, file, scale, quality, max_width, max_height, skip_unchanged, stop] {
      // Checked when the task starts, not when it is submitted, so a stop also reaches stills
      // waiting in the queue.
      if (stop_asked(stop)) return StillRewrite::skipped;
      return resize_image_file(reporter, file, scale, quality, max_width, max_height, skip_unchanged);
    }));
  }
  StillPass pass;
  for (auto& result : results) {
    const StillRewrite rewrite = result.get();
    // Failed, write_failed and skipped all clear all_done; the other two flags then tell the
    // caller why.
    pass.all_done = pass.all_done && rewrite == StillRewrite::done;
    pass.write_failed = pass.write_failed || rewrite == StillRewrite::write_failed;
    pass.stopped = pass.stopped || rewrite == StillRewrite::skipped;
  }
  return pass;
}

// A folder is removed only after passing every test in turn: its name fits, another process made
// it, foreign_entry_reason has no objection, the mark is a regular file, its lock can be taken,
// and the process id is no longer in use. Any doubt leaves the folder for a later run.
void clear_abandoned_backups(const fs::path& temporary_folder) {
  const int this_process = platform::current_process_id();
  std::error_code ec;
  for (auto it = fs::directory_iterator(temporary_folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const fs::path folder = it->path();
    const std::optional<int> owner = backup_owner(path_text(folder.filename()));
    // Another job of this process may be working in a folder with our own id.
    if (!owner || *owner == this_process) continue;
    if (platform::foreign_entry_reason(folder, platform::EntryKind::folder)) continue;
    const fs::path mark = folder / OWNER_MARK;
    std::error_code mark_error;
    // symlink_status does not follow links, so a link in place of the mark does not count as one.
    if (!fs::is_regular_file(fs::symlink_status(mark, mark_error))) continue;
    // Its program holds the mark while it lives, whatever its process id
    // reads as from here; a process id now taken by another program keeps
    // the folder until that one ends too.
    std::optional<platform::FileLock> lock = platform::FileLock::try_acquire(mark);
    if (!lock || platform::process_exists(*owner)) continue;
    // The mark goes before the folder, in the same order as in BackupFolder's destructor.
    lock->remove_and_release();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
}

// Returns early when there are no stills, when a stop was already asked for, or when the limits
// are met, all without touching a file. Otherwise a complete backup must exist before the first
// still is rewritten, because every later way out relies on it. When no scale fits, the stills of
// the last trial stay in place and no flag is set in the result.
SiteOptimizationResult optimize_for_site(const SiteOptimizationJob& job) {
  Reporter& reporter = job.reporter;
  const fs::path& folder = job.folder;
  const StillLimits& limits = job.limits;
  const std::string site = job.site_label.value_or(reporter.tr("limit.label_site", "サイト制限"));
  const auto total_limit = limit_bytes(limits.max_size_mb);
  const auto file_limit = limit_bytes(limits.max_file_size_mb);
  // For use only while the stills are the originals, either untouched or already restored; it does
  // not restore them itself.
  auto stopped_with_originals = [&]() -> SiteOptimizationResult {
    reporter.log_message("log.site_optimization_stopped", "サイト向けの最適化を中止しました。画像は元のサイズのままです。");
    return {get_total_file_size(folder) / BYTES_PER_MB, false, false, true};
  };

  const std::vector<fs::path> files = _collect_image_files(folder);
  if (files.empty()) {
    reporter.log_message("log.site_no_images", "最適化する画像ファイルが見つかりません。");
    return {};
  }
  if (stop_asked(job.stop_requested)) return stopped_with_originals();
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
    // Bytes grow roughly with the number of pixels, which is the square of the scale, hence the
    // root. For 40 MB and a limit of 10 MB this is sqrt(10 * 0.95 / 40), about 0.49.
    estimates.push_back(std::sqrt(*total_limit * ESTIMATE_HEADROOM / static_cast<double>(state.total_size_bytes)));
  }
  if (!state.within_file) {
    reporter.log_message("log.site_reduce_file", "{site}: 1ファイル上限を {current:.2f}MB → {limit}MB に調整します",
                         {{"site", site}, {"current", state.max_file_size_mb}, {"limit", *limits.max_file_size_mb}});
    estimates.push_back(std::sqrt(*file_limit * ESTIMATE_HEADROOM / static_cast<double>(state.max_file_size_bytes)));
  }
  // The strictest requirement wins, since one scale has to satisfy all of them.
  double estimate = estimates.empty() ? 1.0 : *std::min_element(estimates.begin(), estimates.end());
  if (state.dimension_scale < 1.0) estimate = std::min(estimate, state.dimension_scale);
  estimate = std::clamp(estimate, 0.01, 1.0);
  // Starts 0.1 above the estimate in case it was too pessimistic, so that stills are not shrunk
  // more than needed: 0.49 starts at 0.59. The next line takes that back where dimensions demand
  // more: with a dimension scale of 0.5 the start is 0.5.
  double start = estimate < 1.0 ? std::min(1.0, estimate + 0.1) : estimate;
  if (state.dimension_scale < 1.0) start = std::min(start, state.dimension_scale);

  const std::vector<double> scales = _build_scale_candidates(start, state.dimension_scale);
  reporter.log_message("log.site_scale_estimated", "{site}: 推定スケール {estimated:.2f} → 開始 {start:.2f}",
                       {{"site", site}, {"estimated", estimate}, {"start", start}});
  reporter.log_message("log.site_scale_list", "{site}: 試行スケール {scales}",
                       {{"site", site}, {"scales", scale_list_text(scales)}});

  reporter.log_message("log.site_backup_in_progress", "{site} 用に元データを一時バックアップ中...", {{"site", site}});
  // The temporary folder as the system names it; an empty TMPDIR means the
  // system's default, and a folder that refuses is named in the log.
  const fs::path temporary = platform::temporary_dir();
  clear_abandoned_backups(temporary);
  // Optional, so that the constructor can throw inside the try block while the folder itself lives
  // on to the end of the function.
  std::optional<BackupFolder> made;
  try {
    made.emplace(temporary);
    for (const auto& file : files) {
      if (stop_asked(job.stop_requested)) {
        // Removes the partial backup at once; no still has been changed, so there is nothing to
        // restore.
        made.reset();
        return stopped_with_originals();
      }
      copy_with_time(file, made->path() / file.filename());
    }
  } catch (const std::exception& e) {
    // Nothing was changed yet: the stills stay as they are. What refused
    // was the temporary folder, which may lie on another disk than the
    // output; the user is sent there.
    const auto* file_error = dynamic_cast<const fs::filesystem_error*>(&e);
    const std::string reason = file_error ? file_error->code().message() : e.what();
    reporter.log_message("log.site_backup_failed",
                         "警告: 元の画像を一時フォルダ {folder} にバックアップできませんでした ({error})。"
                         "画像は変更していません。このフォルダの空き容量と書き込み権限を確認してください。",
                         {{"folder", path_text(temporary)}, {"error", reason}});
    return {get_total_file_size(folder) / BYTES_PER_MB, false, true};
  }
  BackupFolder& backup = *made;
  // Puts the originals back; if even that fails, the backup is their only
  // whole copy and stays, and the log says where. False in that case.
  auto originals_back = [&]() -> bool {
    if (restore_from_backup(reporter, files, backup.path())) return true;
    backup.keep();
    reporter.log_message("log.site_backup_kept", "元の画像をすべては戻せませんでした。元の画像は {path} に残しています。",
                         {{"path", path_text(backup.path())}});
    return false;
  };
  // A still that could not be written ends the optimisation with the
  // originals back in place.
  auto end_with_write_failure = [&]() -> SiteOptimizationResult {
    // The originals go back before the folder is measured on the next line, so the reported size
    // is that of the restored stills.
    if (originals_back()) reporter.log_message("log.site_originals_restored", "元の画像に戻しました。");
    return {get_total_file_size(folder) / BYTES_PER_MB, true};
  };
  // A stop leaves the stills as they were written, not half fitted.
  auto end_stopped = [&]() -> SiteOptimizationResult {
    // Reports both a failed write and a stop when the originals could not all be put back.
    if (!originals_back()) return {get_total_file_size(folder) / BYTES_PER_MB, true, false, true};
    return stopped_with_originals();
  };

  bool met = false;
  for (double scale : scales) {
    if (stop_asked(job.stop_requested)) return end_stopped();
    reporter.log_message("log.site_trial_scale", "{site}: スケール {scale:.2f} ({percent}%) を試行",
                         {{"site", site}, {"scale", scale}, {"percent", static_cast<int>(scale * 100)}});
    // Each trial starts from the originals. Shrinking the previous trial's output instead would
    // apply the scales on top of each other and add JPEG losses every time.
    if (!restore_from_backup(reporter, files, backup.path())) return end_with_write_failure();
    // At full scale, stills within the caps are left alone; at any smaller scale every still is
    // rewritten.
    const StillPass pass = resize_all_images_in_dir(reporter, job.pool, folder, scale, job.jpeg_quality,
                                                    limits.max_width, limits.max_height, scale >= 1.0,
                                                    job.stop_requested);
    if (pass.write_failed) return end_with_write_failure();
    // The flag is read again because a stop may come after the last still has started; the pass
    // then reports no skipped still, yet the originals must go back.
    if (pass.stopped || stop_asked(job.stop_requested)) return end_stopped();
    state = _evaluate_static_image_constraints(files, total_limit, file_limit, limits.max_width, limits.max_height);
    // The sizes alone are not enough: a still that could not be rewritten is still the original,
    // even if the set happens to fit.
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
