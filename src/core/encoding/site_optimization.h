// Shrinking an input's stills until the set meets a posting site's limits:
// total size, size of each file, and maximum width and height.
#pragma once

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

// Rewrites one still at `scale` (limited by the caps), JPEG at `quality`.
// True when the file is in its final state.
bool resize_image_file(Reporter& reporter, const std::filesystem::path& path, double scale, int quality,
                       std::optional<int> max_width, std::optional<int> max_height, bool skip_unchanged);

void resize_all_images_in_dir(Reporter& reporter, ThreadPool& pool, const std::filesystem::path& folder,
                              double scale, int quality, std::optional<int> max_width,
                              std::optional<int> max_height, bool skip_unchanged);

struct SiteOptimizationJob {
  std::filesystem::path folder;  // the input's stills
  StillLimits limits;
  std::optional<std::string> site_label;  // the generic "site limit" label when absent
  int jpeg_quality;                       // for the JPEG stills rewritten
  Reporter& reporter;
  ThreadPool& pool;
};

struct SiteOptimizationResult {
  double total_size_mb = 0.0;  // of the folder afterwards; 0 when there is no still
};

// Fits the folder's stills to the limits. The full-size stills are backed up
// in a temporary folder that is always removed at the end.
SiteOptimizationResult optimize_for_site(const SiteOptimizationJob& job);

}  // namespace vistrel
