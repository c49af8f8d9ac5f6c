#include "core/platform/paths.h"

#include "core/platform/user_paths.h"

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

std::string fit_output_stem(std::string stem) {
  constexpr std::size_t budget = MAX_FILE_NAME_BYTES - OUTPUT_NAME_SUFFIX_BYTES;
  if (stem.size() <= budget) return stem;
  std::size_t cut = budget;
  // Never inside a UTF-8 sequence: back up over its continuation bytes.
  while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
  stem.resize(cut);
  return stem;
}

}  // namespace vistrel
