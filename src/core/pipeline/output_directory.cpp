#include "core/pipeline/output_directory.h"

#include <cstdlib>

#include "core/platform/paths.h"
#include "core/platform/user_paths.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

bool make_dirs(const fs::path& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  return !ec && fs::is_directory(dir, ec);
}

// "name" for 0, "name_1", "name_2" ... after it.
std::pair<fs::path, std::string> candidate_folder(const fs::path& base_dir, const std::string& name,
                                                  unsigned long long suffix) {
  std::string candidate = suffix == 0 ? name : name + "_" + std::to_string(suffix);
  return {base_dir / path_from_text(candidate), std::move(candidate)};
}

// The first suffix from `from` on whose name is not taken.
unsigned long long first_free_suffix(const fs::path& base_dir, const std::string& name, unsigned long long from) {
  for (unsigned long long n = from;; ++n) {
    std::error_code ec;
    // A dangling link still occupies the name. When the folder cannot be
    // inspected at all, creating the folder will fail and say why.
    const auto status = fs::symlink_status(candidate_folder(base_dir, name, n).first, ec);
    if (ec || status.type() == fs::file_type::not_found) return n;
  }
}

}  // namespace

fs::path _ensure_output_directory(const fs::path& preferred_dir) {
  if (make_dirs(preferred_dir)) return preferred_dir;
  const char* local_app_data = std::getenv("LOCALAPPDATA");
  const fs::path root = (local_app_data && *local_app_data) ? path_from_text(local_app_data) : platform::home_dir();
  const fs::path fallback = root / "Vistrel" / "output";
  if (make_dirs(fallback)) return fallback;
  return platform::home_dir();
}

std::pair<fs::path, std::string> _resolve_output_directory(const fs::path& base_dir,
                                                          std::string_view preferred_name) {
  const std::string name = preferred_name.empty() ? std::string("output") : std::string(preferred_name);
  return candidate_folder(base_dir, name, first_free_suffix(base_dir, name, 0));
}

std::pair<fs::path, std::string> _reserve_output_directory(const fs::path& base_dir,
                                                          std::string_view preferred_name) {
  fs::create_directories(base_dir);
  const std::string name = preferred_name.empty() ? std::string("output") : std::string(preferred_name);
  // Start at the first name that looks free, then claim it; a name taken
  // between the look and the claim moves on to the next suffix.
  for (unsigned long long n = first_free_suffix(base_dir, name, 0);; n = first_free_suffix(base_dir, name, n + 1)) {
    auto candidate = candidate_folder(base_dir, name, n);
    std::error_code ec;
    if (fs::create_directory(candidate.first, ec)) return candidate;
    if (ec && ec != std::errc::file_exists)
      throw fs::filesystem_error("cannot create the output folder", candidate.first, ec);
  }
}

bool remove_if_empty(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, ec)) || !fs::is_empty(folder, ec) || ec)
    return false;
  return fs::remove(folder, ec) && !ec;
}

}  // namespace vistrel
