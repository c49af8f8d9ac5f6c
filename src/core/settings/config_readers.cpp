/*
 * Reads typed values out of a parsed settings document, giving the caller's default whenever the
 * stored text does not fit. The readers share one look-up that accepts a null section, so a file
 * without that section behaves like one without the key. Automatic choices go through a pair of
 * functions instead, one reducing the known spellings to "auto" and the other turning "auto" into
 * the label for a language.
 */
#include "core/settings/config_readers.h"

#include <cmath>

#include "core/platform/file_bytes.h"
#include "core/platform/files.h"
#include "core/platform/paths.h"
#include "core/text/numbers.h"
#include "core/text/strings.h"
#include "core/text/tr.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// Returns a pointer into the section's own storage, so it must not outlive the section or be used
// after a change to it.
const std::string* stored(const IniSection* section, std::string_view key) {
  return section ? section->get(key) : nullptr;
}

// The file's text; nothing when it is missing or cannot be read.
std::optional<std::string> read_whole_file(const fs::path& path) {
  const auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

IniDocument _read_settings_config(const fs::path& settings_path) {
  const auto bytes = read_whole_file(settings_path);
  if (!bytes) return {};
  auto doc = IniDocument::parse(*bytes);
  // A parse that fails gives the same empty document as a missing file, so callers need no error
  // path.
  return doc ? std::move(*doc) : IniDocument{};
}

std::string _config_choice(const IniSection* section, std::string_view key,
                           std::span<const std::string_view> allowed, std::string_view default_value) {
  const std::string* value = stored(section, key);
  // A value of blanks alone is not empty here, but it trims to nothing and so normally matches no
  // option. With "png" allowed, " PNG " is accepted as "png".
  const std::string candidate =
      ascii_lower(trim((value && !value->empty()) ? std::string_view(*value) : default_value));
  for (auto option : allowed)
    if (candidate == option) return candidate;
  // The default is returned as given, without checking that it is in the allowed list.
  return std::string(default_value);
}

bool _config_bool(const IniSection* section, std::string_view key, bool default_value) {
  const std::string* value = stored(section, key);
  if (!value) return default_value;
  const std::string text = ascii_lower(trim(*value));
  if (text == "1" || text == "yes" || text == "true" || text == "on") return true;
  if (text == "0" || text == "no" || text == "false" || text == "off") return false;
  return default_value;
}

std::int64_t _config_int(const IniSection* section, std::string_view key, std::int64_t default_value,
                         std::int64_t minimum, std::int64_t maximum) {
  const std::string* value = stored(section, key);
  if (!value) return default_value;
  const auto number = parse_whole_number(*value);
  // Both bounds are inclusive. With a range of 1 to 100, a stored 100 is kept and 101 gives the
  // default, not 100.
  if (!number || *number < minimum || *number > maximum) return default_value;
  return *number;
}

std::string _config_number_text(const IniSection* section, std::string_view key, std::string_view default_value,
                                NumberKind kind, std::optional<double> minimum, std::optional<double> maximum) {
  const std::string* value = stored(section, key);
  // The view points into the stored string, so no copy is made until a result is built.
  const std::string_view text = value ? trim(*value) : std::string_view{};
  if (text.empty()) return std::string(default_value);
  double number = 0;
  std::string result;
  if (kind == NumberKind::integer) {
    const auto whole = parse_whole_number(text);
    if (!whole) return std::string(default_value);
    // The bounds are doubles, so the whole number is converted for the comparison, while the
    // returned text comes from the integer itself.
    number = static_cast<double>(*whole);
    result = std::to_string(*whole);
  } else {
    const auto real = parse_real_number(text);
    if (!real) return std::string(default_value);
    number = *real;
    // A real keeps its spelling: "2.50" stays "2.50" and is not reformatted through a double.
    result = std::string(text);
  }
  // A bound that is absent leaves that side open; a number equal to a bound passes.
  if ((minimum && number < *minimum) || (maximum && number > *maximum)) return std::string(default_value);
  return result;
}

fs::path _valid_existing_dir(std::string_view path, const fs::path& default_value) {
  const std::string_view text = trim(path);
  if (text.empty()) return default_value;
  const fs::path candidate = expand_to_absolute_path(text);
  std::error_code ec;
  // With the error_code overload a failed check returns false instead of throwing, so an
  // unreachable folder gives the default. The default itself is not checked.
  return fs::is_directory(candidate, ec) ? candidate : default_value;
}

std::string _settings_auto_label(Language language) { return tr(language, "option.auto", "自動"); }

std::string _normalize_auto_setting(std::string_view value, Language language) {
  const std::string_view text = trim(value);
  // The Japanese label is accepted whatever the language, so a value stored as that label still
  // reads as automatic after a switch to English.
  if (text.empty() || iequals(text, "auto") || text == "自動" || text == _settings_auto_label(language))
    return "auto";
  return std::string(text);
}

std::string _display_auto_setting(std::string_view value, Language language) {
  // Normalising first means "AUTO" or a label from the file also ends up as the label of the given
  // language.
  std::string normalised = _normalize_auto_setting(value, language);
  return normalised == "auto" ? _settings_auto_label(language) : normalised;
}

}  // namespace vistrel
