// The user's language and the text conventions of the OS: the locale, the
// window's font families, the legacy Japanese code page. One implementation
// per OS: system_locale_posix.cpp, system_locale_windows.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vistrel::platform {

// The user's interface language as the OS reports it: yes for Japanese, no for
// another language, nothing when the OS has no such setting (or it fails).
std::optional<bool> system_ui_language_is_japanese();
// The name of the process's current locale ("ja_JP.UTF-8", "Japanese_Japan"),
// as the C library would choose it from the environment; empty when unknown.
std::string current_locale_name();

// True where the window's fonts should come from the Windows UI families
// ("Yu Gothic UI", "Meiryo" ...) rather than the toolkit's own choice.
bool uses_windows_font_families();

// Bytes in Windows code page 932 (Shift_JIS as Windows extends it) as UTF-8;
// nothing when they are not valid in that code page.
std::optional<std::string> decode_code_page_932(std::string_view bytes);

}  // namespace vistrel::platform
