// Windows side of the user's language and text conventions.
#include <windows.h>

#include <clocale>

#include "core/platform/system_locale.h"

namespace vistrel::platform {

std::optional<bool> system_ui_language_is_japanese() {
  const LANGID language = GetUserDefaultUILanguage();
  // The low ten bits of a language id hold the primary language without the region: Japanese
  // (Japan) is 1041, and 1041 & 1023 = 17.
  return (language & 1023) == 17;
}

std::string current_locale_name() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name ? name : "";
}

bool uses_windows_font_families() { return true; }

std::optional<std::string> decode_code_page_932(std::string_view bytes) {
  // Empty input is answered first, because MultiByteToWideChar fails on a length of zero and that
  // would look like invalid bytes.
  if (bytes.empty()) return std::string();
  const int size = static_cast<int>(bytes.size());
  // The text goes through UTF-16, each conversion measured first and then done. The flag makes
  // invalid bytes fail here instead of being replaced.
  const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n);
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

}  // namespace vistrel::platform
