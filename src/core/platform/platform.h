// The operating-system services the core needs, one implementation per OS
// (platform_posix.cpp, platform_windows.cpp). Shared logic never asks which OS
// it runs on beyond what this header offers.
#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::platform {

// The running program's own executable; empty when it cannot be found.
std::filesystem::path executable_path();
std::filesystem::path home_dir();
// Where per-user settings live when the program's own folder is not writable.
std::filesystem::path user_config_dir();

// The user's pictures folder (XDG_PICTURES_DIR from user-dirs.dirs, else
// ~/Pictures when it exists); the home folder when there is none.
std::filesystem::path user_pictures_dir();

// Expands a leading "~" (or "~user") and environment variables, the way the
// platform's shell conventions spell them; unknown names stay as written.
std::string expand_user_and_vars(std::string_view path);

// True when a file could be created in `dir` by this process.
bool is_directory_writable(const std::filesystem::path& dir);

// Writes `bytes` to a temporary file beside `target`, flushes it to disk and
// renames it over `target`, so that a crash leaves either the old or the new
// file, never half of one. On failure nothing changes and `error` says why.
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           std::string* error = nullptr);

// The user's interface language as the OS reports it: yes for Japanese, no for
// another language, nothing when the OS has no such setting (or it fails).
std::optional<bool> system_ui_language_is_japanese();
// The name of the process's current locale ("ja_JP.UTF-8", "Japanese_Japan"),
// as the C library would choose it from the environment; empty when unknown.
std::string current_locale_name();

// Hands a folder to the desktop's file manager without waiting for it: the
// shell on Windows, `open` on macOS, `xdg-open` elsewhere and `gio open`
// where that is missing, started directly (never through a command shell)
// with the path as an argument of its own. False, with `error` saying why
// (one line per opener tried), when no opener could be started; what the
// opener does afterwards is not examined.
bool open_in_file_manager(const std::filesystem::path& folder, std::string* error = nullptr);

// A path spelled the way the file system compares names: lower case with
// backslashes on Windows, unchanged elsewhere.
std::string normcase(std::string_view path);

// Groups the program's windows under their own taskbar entry where the OS has
// such a notion; false when it does not or the call failed.
bool set_app_user_model_id(std::string_view id);

// The readable name of an exception's type ("std::runtime_error"), for messages
// that name the kind of an unexpected error.
std::string error_type_name(const std::exception& error);

// True where the window's fonts should come from the Windows UI families
// ("Yu Gothic UI", "Meiryo" ...) rather than the toolkit's own choice.
bool uses_windows_font_families();

// A file descriptor that becomes readable when the process is asked to end
// (SIGTERM, SIGINT), so that an event loop can treat it as a close request;
// -1 where the OS has no such signals. Installs the handlers on first use; a
// second request arriving before the first was acknowledged ends the process.
int termination_request_fd();
// Reads away pending termination requests from termination_request_fd().
void acknowledge_termination_request();

// --- Updates -----------------------------------------------------------------

// The folder that holds the program's downloaded updates' cache: under
// LOCALAPPDATA (else APPDATA, else the temporary folder) as "Vistrel" on
// Windows; under $XDG_CACHE_HOME (else ~/.cache) as "vistrel" elsewhere.
std::filesystem::path update_cache_app_dir();

// True where the program can replace its own installation (Windows, through
// the applier script); elsewhere the package manager does that.
bool auto_update_supported();
// True when the running program is the distributed executable, not a copy run
// from a build folder (a folder that holds CMakeCache.txt).
bool is_distributed_executable();

// Starts `program` with `arguments` as a process of its own, without a
// console window and without waiting for it, in `working_dir`. The arguments
// are passed as they are: no shell sees them. False, with `error`, when the
// process could not be started.
bool start_detached_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& working_dir, std::string* error = nullptr);

int current_process_id();

// Bytes in Windows code page 932 (Shift_JIS as Windows extends it) as UTF-8;
// nothing when they are not valid in that code page.
std::optional<std::string> decode_code_page_932(std::string_view bytes);

}  // namespace vistrel::platform
