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
