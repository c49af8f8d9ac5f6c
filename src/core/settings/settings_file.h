// settings.ini as a whole file: the one way it is written, and what happens
// to a file that cannot be read.
//
// A file that exists but cannot be parsed (a duplicate key, a line without
// '=', a byte that is not UTF-8) counts as empty, and the next write would
// replace it with defaults. Its bytes are kept beside it first, so that
// nothing a user wrote is lost; when they cannot be kept (a full disk), the
// file is left as it is and no write replaces it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vistrel {

// What became of the bytes of an unreadable settings file.
struct KeptSettings {
  // Where they were kept just now: settings.ini.bad, or
  // settings.ini.bad-<UTC time stamp> when an earlier copy with other bytes
  // is there.
  std::optional<std::filesystem::path> copy;
  // Why they could not be kept; every write then leaves the file alone.
  std::optional<std::string> failure;
};

// Keeps the bytes of an unreadable settings file beside it. Both fields are
// empty for a readable or missing file, and when an identical copy is
// already kept. A symbolic link that leads round in a loop cannot be read or
// kept: `failure` says so, and no write replaces the link.
KeptSettings keep_unreadable_settings(const std::filesystem::path& settings_path);

// Writes `text` as the whole settings file, atomically. An unreadable file is
// kept first and, when it cannot be, left as it is (false). A symbolic link
// (settings kept with the user's other dotfiles) stays: the file it points at
// is replaced, in that file's own folder; links that lead round in a loop
// are left as they are. False when nothing was written.
bool write_settings_file(const std::filesystem::path& settings_path, std::string_view text);

}  // namespace vistrel
