#include "core/platform/paths.h"

#include "core/platform/platform.h"

namespace fs = std::filesystem;

namespace vistrel {

fs::path absolute_normal_path(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  fs::path normal = absolute.lexically_normal();
  // "dir/" normalises to "dir/" with an empty file name; drop the separator.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

fs::path expand_to_absolute_path(std::string_view text) {
  return absolute_normal_path(path_from_text(platform::expand_user_and_vars(text)));
}

std::string path_text(const fs::path& path) {
  const auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

fs::path path_from_text(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

}  // namespace vistrel
