// The duplicate post-pass over frame files already written.
#include <exception>

#include "core/analysis/duplicate_detection.h"

namespace vistrel {

std::size_t remove_duplicate_images(std::vector<std::filesystem::path>& frame_paths, int threshold,
                                    Reporter& reporter) {
  // Returns before the progress is touched, so an empty list leaves the reporter as it was.
  if (frame_paths.empty()) return 0;
  DuplicateContext context = _create_duplicate_context(threshold);
  const std::size_t total = frame_paths.size();
  reporter._set_progress(0.0, static_cast<double>(total));
  std::vector<std::filesystem::path> kept;
  for (std::size_t i = 0; i < total; ++i) {
    const auto& path = frame_paths[i];
    bool duplicate = false;
    try {
      // One context serves the whole list, and paths are registered in list order.
      duplicate = _register_duplicate_image_path(path, context);
      if (duplicate) std::filesystem::remove(path);
    } catch (const std::exception& e) {
      reporter.log_message("log.duplicate_check_error", "警告: 重複チェックエラー {name} - {error}",
                           {{"name", path.filename().string()}, {"error", e.what()}});
      // The flag may already be true if the removal threw. Resetting it keeps the path in the
      // list, as the file may still be on disk.
      duplicate = false;
    }
    if (!duplicate) kept.push_back(path);
    // Reports on the 1st, 6th, 11th image and so on, and on the last one.
    if (i % 5 == 0 || i + 1 == total) reporter._set_progress(static_cast<double>(i + 1));
  }
  // Replaced only after the loop, because path refers into this vector. The result is the number
  // of images kept, not removed.
  frame_paths = std::move(kept);
  reporter._set_progress(static_cast<double>(total));
  return frame_paths.size();
}

}  // namespace vistrel
