// The running program, the programs it starts and what it hands to the
// desktop. One implementation per OS: processes_posix.cpp, processes_windows.cpp.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::platform {

// The running program's own executable; empty when it cannot be found.
std::filesystem::path executable_path();
// True when the running program is the distributed executable, not a copy run
// from a build folder (a folder that holds CMakeCache.txt).
bool is_distributed_executable();
// True where the program can replace its own installation (Windows, through
// the applier script); elsewhere the package manager does that.
bool auto_update_supported();
int current_process_id();
// False only when no process with this id exists (one that this program may
// not look at still counts as existing).
bool process_exists(int process_id);

// The readable name of an exception's type ("std::runtime_error"), for messages
// that name the kind of an unexpected error.
std::string error_type_name(const std::exception& error);

// A file descriptor that becomes readable when the process is asked to end
// (SIGTERM, SIGINT), so that an event loop can treat it as a close request;
// -1 where the OS has no such signals. Installs the handlers on first use; a
// second request arriving before the first was acknowledged ends the process.
int termination_request_fd();
// Reads away pending termination requests from termination_request_fd().
void acknowledge_termination_request();

// Starts `program` with `arguments` as a process of its own, without a
// console window and without waiting for it, in `working_dir`. The arguments
// are passed as they are: no shell sees them. False, with `error`, when the
// process could not be started.
bool start_detached_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& working_dir, std::string* error = nullptr);

// Told, on a thread of its own, that an opener which did start has ended in
// failure (no file manager for folders, say); `reason` names the opener and
// gives its last line of error output, or its exit status.
using OpenerFailure = std::function<void(const std::string& reason)>;

// Hands a folder to the desktop's file manager without waiting for it: the
// shell on Windows, `open` on macOS, `xdg-open` elsewhere and `gio open`
// where that is missing, started directly (never through a command shell)
// with the path as an argument of its own. False, with `error` saying why
// (one line per opener tried), when no opener could be started. An opener
// that starts and then fails is told to `later_failure` where the opener
// runs on its own (not on Windows, whose shell answers at once).
bool open_in_file_manager(const std::filesystem::path& folder, std::string* error = nullptr,
                          const OpenerFailure& later_failure = {});

// Groups the program's windows under their own taskbar entry where the OS has
// such a notion; false when it does not or the call failed.
bool set_app_user_model_id(std::string_view id);

}  // namespace vistrel::platform
