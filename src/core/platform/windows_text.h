// Text as the Windows API takes and gives it, shared by the *_windows.cpp
// files (and included by no other).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <system_error>

namespace vistrel::platform {

// UTF-8 as the UTF-16 the wide Windows functions take.
inline std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// The system's message for the calling thread's last error.
inline std::string last_error_text() { return std::system_category().message(static_cast<int>(GetLastError())); }

}  // namespace vistrel::platform
