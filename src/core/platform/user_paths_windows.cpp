// Windows side of the user's folders and path spelling.
#include <windows.h>

#include <cstdlib>

#include "core/platform/user_paths.h"
#include "core/platform/variable_expansion.h"
#include "core/platform/windows_text.h"

namespace fs = std::filesystem;

namespace vistrel::platform {
namespace {

// Unset and empty variables look alike to the callers, which then try their next choice.
std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

fs::path home_dir() {
  if (auto profile = env_text("USERPROFILE"); !profile.empty()) return fs::u8path(profile);
  auto drive = env_text("HOMEDRIVE");
  auto path = env_text("HOMEPATH");
  // HOMEPATH carries no drive letter, so HOMEDRIVE goes in front: "C:" and "\Users\ann" give
  // "C:\Users\ann".
  if (!path.empty()) return fs::u8path(drive + path);
  return fs::path("C:\\");
}

fs::path user_config_dir() {
  if (auto appdata = env_text("APPDATA"); !appdata.empty()) return fs::u8path(appdata) / "Vistrel";
  return home_dir() / "AppData" / "Roaming" / "Vistrel";
}

fs::path user_pictures_dir() {
  const fs::path pictures = home_dir() / "Pictures";
  std::error_code ec;
  return fs::is_directory(pictures, ec) ? pictures : home_dir();
}

fs::path update_cache_app_dir() {
  for (const char* variable : {"LOCALAPPDATA", "APPDATA"})
    if (auto value = env_text(variable); !value.empty()) return fs::path(widen(value)) / "Vistrel";
  std::error_code ec;
  return fs::temp_directory_path(ec) / "Vistrel";
}

fs::path temporary_dir() {
  wchar_t buffer[MAX_PATH + 2] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  // On success the length excludes the terminator, so at most MAX_PATH + 1 fits. A larger value is
  // the size that would have been needed, and the buffer then holds no usable path.
  if (length == 0 || length > MAX_PATH + 1) return home_dir() / "AppData" / "Local" / "Temp";
  return fs::path(std::wstring(buffer, length));
}

std::string expand_user_and_vars(std::string_view path) {
  std::string text(path);
  // Only a lone "~" or one followed by a separator is expanded; "~ann" stays as written here.
  if (!text.empty() && text[0] == '~' && (text.size() == 1 || text[1] == '/' || text[1] == '\\'))
    text = home_dir().string() + text.substr(1);
  return expand_variables(text, VariableSyntax::dollar_and_percent);
}

std::string normcase(std::string_view path) {
  std::string out(path);
  // Only ASCII letters are lowered, so the bytes of other UTF-8 characters pass through unchanged:
  // "C:/Temp" becomes "c:\temp".
  for (char& c : out) {
    if (c == '/') c = '\\';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace vistrel::platform
