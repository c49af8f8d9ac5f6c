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

}  // namespace vistrel
