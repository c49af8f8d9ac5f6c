// Programs that come with the operating system, found in the system's own
// folder. Never through the search path: on Windows a search looks in the
// current folder first, where anyone may have left a program of that name.
#pragma once

#include <filesystem>
#include <optional>

namespace vistrel::platform {

// Windows PowerShell (<system folder>\WindowsPowerShell\v1.0\powershell.exe);
// nothing when it is not there, and on every other system.
std::optional<std::filesystem::path> windows_powershell();

}  // namespace vistrel::platform
