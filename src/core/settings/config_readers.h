// Typed reading of settings.ini values: every invalid value falls back to its
// default, never to an error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/settings/ini_document.h"
#include "core/text/language.h"

namespace vistrel {

// The parsed file; a missing, unreadable or malformed file gives an empty document.
IniDocument _read_settings_config(const std::filesystem::path& settings_path);

// The stored text (or the default when missing or empty), trimmed and
// lower-cased, when it is one of `allowed`; else the default.
std::string _config_choice(const IniSection* section, std::string_view key,
                           std::span<const std::string_view> allowed, std::string_view default_value);
// 1/yes/true/on and 0/no/false/off in any case; anything else gives the default.
bool _config_bool(const IniSection* section, std::string_view key, bool default_value = false);
// A whole number within [minimum, maximum]; out-of-range values are not clamped.
std::int64_t _config_int(const IniSection* section, std::string_view key, std::int64_t default_value,
                         std::int64_t minimum, std::int64_t maximum);

enum class NumberKind { integer, real };
// A number kept as text: integers rewritten plainly ("+007" -> "7"), reals as stored.
std::string _config_number_text(const IniSection* section, std::string_view key, std::string_view default_value,
                                NumberKind kind, std::optional<double> minimum, std::optional<double> maximum);

// The path, expanded and made absolute, when it names an existing folder; else the default.
std::filesystem::path _valid_existing_dir(std::string_view path, const std::filesystem::path& default_value);

// The localised label of automatic choices ("自動" / "Auto").
std::string _settings_auto_label(Language language);
// Empty, "auto" in any case, "自動" or the localised label give "auto"; else unchanged (trimmed).
std::string _normalize_auto_setting(std::string_view value, Language language);
// "auto" shown as the localised label; anything else unchanged.
std::string _display_auto_setting(std::string_view value, Language language);

// The yes/no text written to the file.
inline std::string_view bool_setting_text(bool value) { return value ? "True" : "False"; }

}  // namespace vistrel
