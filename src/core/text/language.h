// The two interface languages and how the system's language is detected.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vistrel {

enum class Language { ja, en };

// Japanese texts travel with every call as defaults; the catalogue holds English.
inline constexpr Language DEFAULT_LANGUAGE = Language::ja;

std::string_view language_code(Language language);
// "ja" or "en" in any case, without surrounding blanks; anything else is nothing.
std::optional<Language> parse_language(std::string_view code);

// Japanese when the system's interface language, its locale or one of
// LANGUAGE, LC_ALL, LC_MESSAGES, LANG (in this order) is Japanese; else English.
Language detect_default_language();

}  // namespace vistrel
