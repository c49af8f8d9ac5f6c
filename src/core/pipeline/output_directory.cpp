#include "core/pipeline/output_directory.h"

#include <cstdlib>

#include "core/platform/paths.h"
#include "core/platform/platform.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

bool make_dirs(const fs::path& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  return !ec && fs::is_directory(dir, ec);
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
  auto taken = [&](const std::string& candidate) {
    std::error_code ec;
    // A dangling link still occupies the name. When the folder cannot be
    // inspected at all, creating the folder will fail and say why.
    const auto status = fs::symlink_status(base_dir / path_from_text(candidate), ec);
    return !ec && status.type() != fs::file_type::not_found;
  };
  if (!taken(name)) return {base_dir / path_from_text(name), name};
  for (unsigned long long n = 1;; ++n) {
    const std::string candidate = name + "_" + std::to_string(n);
    if (!taken(candidate)) return {base_dir / path_from_text(candidate), candidate};
  }
}

}  // namespace vistrel
