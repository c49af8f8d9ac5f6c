// The user's folders and the program's own, and how this OS spells and
// compares paths. One implementation per OS: user_paths_posix.cpp,
// user_paths_windows.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vistrel::platform {

std::filesystem::path home_dir();
// Where per-user settings live when the program's own folder is not writable.
std::filesystem::path user_config_dir();
// The user's pictures folder (XDG_PICTURES_DIR from user-dirs.dirs, else
// ~/Pictures when it exists); the home folder when there is none.
std::filesystem::path user_pictures_dir();
// The folder that holds the program's downloaded updates' cache: under
// LOCALAPPDATA (else APPDATA, else the temporary folder) as "Vistrel" on
// Windows; under $XDG_CACHE_HOME (else ~/.cache) as "vistrel" elsewhere.
std::filesystem::path update_cache_app_dir();

// The system's temporary folder: $TMPDIR, or /tmp when it is unset or empty
// (an empty value names no folder); GetTempPath on Windows. The folder is
// not checked: whoever makes something there names it when it refuses.
std::filesystem::path temporary_dir();

// Expands a leading "~" (or "~user") and environment variables, the way the
// platform's shell conventions spell them; unknown names stay as written.
std::string expand_user_and_vars(std::string_view path);

// A path spelled the way the file system compares names: lower case with
// backslashes on Windows, unchanged elsewhere.
std::string normcase(std::string_view path);

}  // namespace vistrel::platform
