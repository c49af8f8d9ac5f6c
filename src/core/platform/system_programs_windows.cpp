// Windows side of system_programs.h.
#include <windows.h>

#include <string>
#include <system_error>

#include "core/platform/system_programs.h"

namespace fs = std::filesystem;

namespace vistrel::platform {

std::optional<fs::path> windows_powershell() {
  const UINT needed = GetSystemDirectoryW(nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring folder(needed, L'\0');
  // The first call counts the terminator and this one does not: C:\Windows\System32 gives needed =
  // 20 and n = 19. A result of needed or more means the path did not fit.
  const UINT n = GetSystemDirectoryW(folder.data(), needed);
  if (n == 0 || n >= needed) return std::nullopt;
  folder.resize(n);
  const fs::path program = fs::path(folder) / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe";
  std::error_code ec;
  if (!fs::is_regular_file(program, ec)) return std::nullopt;
  return program;
}

}  // namespace vistrel::platform
