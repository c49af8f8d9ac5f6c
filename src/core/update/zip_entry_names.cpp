#include "core/update/zip_entry_names.h"

#include "core/platform/letter_case.h"
#include "core/platform/platform.h"
#include "core/text/utf8.h"

namespace vistrel::update {
namespace {

// Valid UTF-8: every U+FFFD the walk reports is a real one, not a bad byte.
bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (next_code_point(text, pos) == 0xFFFD && text.substr(start, pos - start) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A device Windows opens for the name, whatever follows its first dot
// ("COM1.dll", "con.txt", "NUL .tar.gz").
bool is_device_name(std::string_view part) {
  std::string_view stem = part.substr(0, part.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (iequals_ascii(stem, device)) return true;
  if (stem.size() < 4 || !(iequals_ascii(stem.substr(0, 3), "COM") || iequals_ascii(stem.substr(0, 3), "LPT")))
    return false;
  const std::string_view number = stem.substr(3);
  // COM0-9 and LPT0-9, and the superscript one to three that Windows also takes.
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

// An 8.3 short name ("VISTRE~1.EXE", "PROGRA~1"): Windows may answer to it
// with a long name of the same folder.
bool is_short_name(std::string_view part) {
  const auto dot = part.find('.');
  if (dot != std::string_view::npos && part.find('.', dot + 1) != std::string_view::npos) return false;
  const std::string_view stem = part.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
  const auto tilde = stem.rfind('~');
  return stem.size() <= 8 && extension.size() <= 3 && tilde != std::string_view::npos && tilde > 0 &&
         all_digits(stem.substr(tilde + 1));
}

// A name that Windows would not keep as the name of a file of its own: it
// drops trailing dots and spaces ("Vistrel.exe." is "Vistrel.exe"), opens a
// device for a reserved name, and may take a short name for another file.
bool is_windows_alias(std::string_view part) {
  return part.back() == '.' || part.back() == ' ' || is_device_name(part) || is_short_name(part);
}

}  // namespace

std::optional<std::string> decode_entry_name(std::string_view raw, bool utf8_flag) {
  if (utf8_flag) {
    if (!is_valid_utf8(raw)) return std::nullopt;
    return std::string(raw);
  }
  return platform::decode_code_page_932(raw);
}

std::optional<std::string> safe_entry_path(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (c == '\\') c = '/';
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ':') return std::nullopt;
  }
  if (!text.empty() && text.front() == '/') return std::nullopt;
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto slash = text.find('/', start);
    const std::string_view part =
        std::string_view(text).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      if (is_windows_alias(part)) return std::nullopt;
      if (!out.empty()) out += '/';
      out += part;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

bool is_folder_entry_name(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

std::string name_case_key(std::string_view name) {
  std::string key;
  for (std::size_t pos = 0; pos < name.size();) append_utf8(key, platform::upper_case_letter(next_code_point(name, pos)));
  return key;
}

}  // namespace vistrel::update
