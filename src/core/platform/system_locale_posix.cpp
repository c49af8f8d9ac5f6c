// POSIX side of the user's language and text conventions (Linux, macOS).
#include <iconv.h>

#include <clocale>
#include <cstdlib>

#include "core/platform/system_locale.h"

namespace vistrel::platform {

std::optional<bool> system_ui_language_is_japanese() { return std::nullopt; }

std::string current_locale_name() {
  if (const char* current = std::setlocale(LC_CTYPE, nullptr)) {
    const std::string name = current;
    if (name != "C" && name != "POSIX") return name;
  }
  // The program may not have adopted the environment's locale; report the one
  // the C library would pick from it.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (const char* value = std::getenv(variable); value && *value) return value;
  }
  return {};
}

bool uses_windows_font_families() { return false; }

std::optional<std::string> decode_code_page_932(std::string_view bytes) {
  iconv_t converter = ::iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(bytes.size() * 3 + 4, '\0');
  char* in_ptr = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  const std::size_t converted = ::iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
  ::iconv_close(converter);
  if (converted == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace vistrel::platform
