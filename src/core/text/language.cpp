/*
 * Turns the two languages into codes and back, and picks a default language from the system.
 * Detection stops at the first source that looks Japanese and falls back to English.
 */
#include "core/text/language.h"

#include <cstdlib>

#include "core/platform/system_locale.h"
#include "core/text/strings.h"

namespace vistrel {
namespace {

// Only the first two letters count: "ja_JP.UTF-8" matches, "en:ja" does not.
bool starts_with_ja(std::string_view text) {
  return text.size() >= 2 && ascii_lower(text.substr(0, 2)) == "ja";
}

}  // namespace

std::string_view language_code(Language language) {
  return language == Language::ja ? "ja" : "en";
}

std::optional<Language> parse_language(std::string_view code) {
  const std::string lowered = ascii_lower(trim(code));
  if (lowered == "ja") return Language::ja;
  if (lowered == "en") return Language::en;
  return std::nullopt;
}

Language detect_default_language() {
  // An unknown answer and a plain no are treated alike: both go on to the locale.
  if (auto ui_language = platform::system_ui_language_is_japanese(); ui_language && *ui_language)
    return Language::ja;
  if (starts_with_ja(platform::current_locale_name())) return Language::ja;
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && starts_with_ja(value)) return Language::ja;
  }
  return Language::en;
}

}  // namespace vistrel
