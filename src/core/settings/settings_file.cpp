#include "core/settings/settings_file.h"

#include <chrono>
#include <cstdio>

#include "core/platform/file_bytes.h"
#include "core/platform/paths.h"
#include "core/platform/platform.h"
#include "core/settings/ini_document.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// The file's text; nothing when it is missing or cannot be read.
std::optional<std::string> read_whole_file(const fs::path& path) {
  const auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::string utc_time_stamp() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u-%02ld%02ld%02lld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

// The file a path names once symbolic links are followed. The atomic replace
// renames a new file over its target; done on the link itself, it would put
// a plain file in the link's place and leave the file it points at as it was.
// Nothing when the links lead round in a loop (or further than the system
// follows): there is no file to write, and the link must stay as it is.
std::optional<fs::path> followed_links(const fs::path& path) {
  constexpr int MAX_LINKS = 40;  // as many as the system follows before it calls it a loop
  fs::path current = path;
  for (int followed = 0; followed < MAX_LINKS; ++followed) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) return current;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return std::nullopt;
}

constexpr const char* LINK_LOOP = "it is a symbolic link that leads round in a loop";

}  // namespace

KeptSettings keep_unreadable_settings(const fs::path& settings_path) {
  if (!followed_links(settings_path)) return {.copy = std::nullopt, .failure = LINK_LOOP};
  const auto bytes = read_whole_file(settings_path);
  if (!bytes || IniDocument::parse(*bytes)) return {};
  const fs::path folder = settings_path.parent_path();
  const std::string kept_prefix = path_text(settings_path.filename()) + ".bad";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!path_text(entry.path().filename()).starts_with(kept_prefix)) continue;
    if (read_whole_file(entry.path()) == bytes) return {};
  }
  fs::path copy = folder / path_from_text(kept_prefix);
  if (fs::exists(fs::symlink_status(copy, ec)))
    copy = folder / path_from_text(kept_prefix + "-" + utc_time_stamp());
  std::string error;
  if (!platform::write_file_atomically(copy, *bytes, &error)) return {.copy = std::nullopt, .failure = error};
  return {.copy = copy, .failure = std::nullopt};
}

bool write_settings_file(const fs::path& settings_path, std::string_view text) {
  if (keep_unreadable_settings(settings_path).failure) return false;
  const std::optional<fs::path> file = followed_links(settings_path);
  if (!file) return false;  // a loop made since the look above
  std::error_code ec;
  if (file->has_parent_path()) fs::create_directories(file->parent_path(), ec);
  return platform::write_file_atomically(*file, text);
}

}  // namespace vistrel
