// Shrinking an input's stills until the set meets a posting site's limits:
// total size, size of each file, and maximum width and height.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vistrel {

class Reporter;
class ThreadPool;

struct StaticImageConstraints {
  std::int64_t total_size_bytes = 0;
  double total_size_mb = 0.0;
  std::int64_t max_file_size_bytes = 0;
  double max_file_size_mb = 0.0;
  double dimension_scale = 1.0;
  bool within_total = true;
  bool within_file = true;
  bool within_dimensions = true;
  bool all_met() const { return within_total && within_file && within_dimensions; }
};

struct StillLimits {
  std::optional<double> max_size_mb;
  std::optional<double> max_file_size_mb;
  std::optional<int> max_width;
  std::optional<int> max_height;
};

// Files directly in `folder` whose extension is .jpg, .jpeg or .png (any case), sorted by name.
std::vector<std::filesystem::path> _collect_image_files(const std::filesystem::path& folder);

StaticImageConstraints _evaluate_static_image_constraints(const std::vector<std::filesystem::path>& files,
                                                          std::optional<std::int64_t> total_limit_bytes,
                                                          std::optional<std::int64_t> file_limit_bytes,
                                                          std::optional<int> max_width, std::optional<int> max_height);

// Sum of the sizes of the files directly in `folder` that have an extension
// (or the given one).
std::int64_t get_total_file_size(const std::filesystem::path& folder,
                                 std::optional<std::string> extension = std::nullopt);

// What became of one still in a pass.
enum class StillRewrite {
  done,          // in its final state
  failed,        // could not be read or encoded; the file is as it was
  write_failed,  // the new bytes could not be written; the file is as it was
  skipped,       // not started, since a stop was asked for; the file is as it was
};

// Rewrites one still at `scale` (limited by the caps), JPEG at `quality`. The
// new file replaces the old one only once it is completely written.
StillRewrite resize_image_file(Reporter& reporter, const std::filesystem::path& path, double scale, int quality,
                               std::optional<int> max_width, std::optional<int> max_height, bool skip_unchanged);

struct StillPass {
  bool all_done = true;      // every still in its final state
  bool write_failed = false;  // a still could not be written
  bool stopped = false;       // a stop was asked for: stills not yet started were left
};
// With `stop`, a still whose turn comes after the flag is set is left as it is.
StillPass resize_all_images_in_dir(Reporter& reporter, ThreadPool& pool, const std::filesystem::path& folder,
                                   double scale, int quality, std::optional<int> max_width,
                                   std::optional<int> max_height, bool skip_unchanged,
                                   const std::atomic<bool>* stop = nullptr);

struct SiteOptimizationJob {
  std::filesystem::path folder;  // the input's stills
  StillLimits limits;
  std::optional<std::string> site_label;  // the generic "site limit" label when absent
  int jpeg_quality;                       // for the JPEG stills rewritten
  Reporter& reporter;
  ThreadPool& pool;
  // The run's stop flag, polled between passes and before each still.
  const std::atomic<bool>* stop_requested = nullptr;
};

struct SiteOptimizationResult {
  double total_size_mb = 0.0;  // of the folder afterwards; 0 when there is no still
  // A still could not be written (a full disk, lost permissions): the input
  // failed. The originals were put back, or kept in the backup folder.
  bool write_failed = false;
  // The originals could not be backed up in the temporary folder, which the
  // log has named: nothing was changed, and the input failed.
  bool backup_failed = false;
  // A stop was asked for before the limits were met: the stills are the
  // ones written before the optimisation, put back from the backup.
  bool stopped = false;
};

// Fits the folder's stills to the limits. The full-size stills are backed up
// in a temporary folder (the system's: TMPDIR), removed at the end unless it
// holds the only whole copy of a still (its path is then logged). A pass in
// which any still could not be rewritten never counts as meeting the limits.
// A stop ends the work within the still being rewritten, with the originals
// back in place. Backup folders left by a program that was killed are
// removed first (see clear_abandoned_backups).
SiteOptimizationResult optimize_for_site(const SiteOptimizationJob& job);

// Removes the backup folders in `temporary_folder` whose program is gone: a
// folder made by optimize_for_site carries an owner mark that its program
// holds locked while it works; one whose mark nobody holds and whose process
// no longer exists was left by a program that was killed. A backup kept on
// purpose (its path logged) has no mark and stays, as do folders of another
// user or of an older version, which carry none. Errors are ignored.
void clear_abandoned_backups(const std::filesystem::path& temporary_folder);

}  // namespace vistrel
