// POSIX side of system_programs.h: these systems do not ship Windows PowerShell.
#include "core/platform/system_programs.h"

namespace vistrel::platform {

std::optional<std::filesystem::path> windows_powershell() { return std::nullopt; }

}  // namespace vistrel::platform
