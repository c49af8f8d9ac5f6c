/*
 * Works out which limits, formats and notes apply when the run fits its output to a posting site.
 * The user's manual entries are parsed first, and entries ignored for being fractions are kept for
 * a later warning. _get_active_site_settings then merges the preset, or those manual limits, into
 * one record in the current language, from which the notice text and the preferred output format
 * are derived. The remaining helpers reduce raw text to an accepted value.
 */
#include "core/sites/site_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "core/dispatch/reporter.h"
#include "core/text/numbers.h"
#include "core/text/strings.h"

namespace vistrel {
namespace {

// Makes owned strings, so the record does not depend on the views in the preset table.
std::vector<std::string> copy_formats(const std::vector<std::string_view>& formats) {
  return {formats.begin(), formats.end()};
}

std::optional<int> as_optional_int(std::optional<double> value) {
  if (!value) return std::nullopt;
  // The cap is applied while the value is still a double, because casting one beyond int's range
  // is undefined. An entry of 3000000000 becomes INT_MAX.
  return static_cast<int>(std::min(*value, static_cast<double>(INT_MAX)));
}

// Removes ASCII and full-width colons in any mix until the label ends in something else.
// "最大幅(px):" becomes "最大幅(px)".
std::string strip_trailing_colons(std::string_view label) {
  std::string text(label);
  const std::string full_width_colon = "：";
  for (;;) {
    if (!text.empty() && text.back() == ':') {
      text.pop_back();
    } else if (text.size() >= full_width_colon.size() &&
               text.compare(text.size() - full_width_colon.size(), full_width_colon.size(), full_width_colon) == 0) {
      // The full-width colon takes several bytes in UTF-8, so it is cut off whole; dropping one
      // byte would leave broken text.
      text.resize(text.size() - full_width_colon.size());
    } else {
      return text;
    }
  }
}

}  // namespace

bool is_site_optimize_mode(int fps_mode) { return fps_mode == FPS_MODE_SITE_OPTIMIZE; }

std::string _get_site_preset_key(std::string_view selected_key) {
  const std::string_view key = trim(selected_key);
  return find_site_preset(key) ? std::string(key) : std::string(DEFAULT_SITE_PRESET_KEY);
}

// Returns a copy, which lets the caller replace the limits without touching the shared table. An
// unknown key gives the default preset.
SitePreset _get_site_preset_definition(std::string_view preset_key) {
  const SitePreset* preset = find_site_preset(trim(preset_key));
  return preset ? *preset : *find_site_preset(DEFAULT_SITE_PRESET_KEY);
}

// Unlike the two lookups above, this one does not trim or fall back to the default preset: an
// unknown key gives an empty label. A label missing in one language is taken from the other.
std::string _get_site_preset_label(std::string_view preset_key, Language language) {
  const SitePreset* preset = find_site_preset(preset_key);
  if (!preset) return {};
  const std::string_view first = language == Language::en ? preset->label_en : preset->label;
  const std::string_view second = language == Language::en ? preset->label : preset->label_en;
  return std::string(!first.empty() ? first : second);
}

std::string _format_limit_value(std::optional<double> value, Language language, std::string_view suffix,
                                std::string_view none_ja, std::string_view none_en) {
  if (!value) return std::string(language == Language::en ? none_en : none_ja);
  char buf[64];
  // %g drops trailing zeros, so 15.0 prints as "15" and 8.5 as "8.5".
  std::snprintf(buf, sizeof buf, "%g", *value);
  return std::string(buf) + std::string(suffix);
}

std::string _format_limit_value(std::optional<int> value, Language language, std::string_view suffix,
                                std::string_view none_ja, std::string_view none_en) {
  if (!value) return std::string(language == Language::en ? none_en : none_ja);
  return std::to_string(*value) + std::string(suffix);
}

// Blank text, text that is not a number, zero and negatives all come back empty, which means no
// limit.
std::optional<double> _parse_optional_positive_number(std::string_view raw_value, bool as_int) {
  const std::string_view text = trim(raw_value);
  if (text.empty()) return std::nullopt;
  const auto number = parse_real_number(text);
  if (!number || *number <= 0) return std::nullopt;
  // The test is on the value and not the spelling: "12.0" passes as whole, "12.5" does not.
  if (as_int && std::floor(*number) != *number) return std::nullopt;
  return *number;
}

ManualLimits parse_manual_limits(const ManualLimitTexts& typed) {
  ManualLimits manual;
  // A whole-number entry; a positive fraction is remembered as ignored.
  auto whole = [&manual](std::string_view text, std::string_view label_key, std::string_view label_japanese) {
    const auto value = _parse_optional_positive_number(text, true);
    // The second parse, without the whole-number demand, tells a fraction from other bad input.
    // "2.5" fails the first and passes the second, so it is remembered; "abc" and "-3" fail both
    // and are dropped silently.
    if (!value && _parse_optional_positive_number(text))
      manual.ignored.push_back({std::string(label_key), std::string(label_japanese), std::string(trim(text))});
    return as_optional_int(value);
  };
  SiteLimits& limits = manual.limits;
  // One entry bounds both stills and animations. The order of these calls is also the order of the
  // warnings: frames, width, height.
  const auto frames = whole(typed.frame_limit, "label.manual_frame_limit", "フレーム数上限:");
  limits.static_frame_limit = frames;
  limits.animation_frame_limit = frames;
  // A size may be a fraction, so it skips the whole-number check and is not added to the ignored
  // list.
  const auto size = _parse_optional_positive_number(typed.size_limit);
  limits.static_size_limit_mb = size;
  limits.animation_size_limit_mb = size;
  limits.max_width = whole(typed.max_width, "label.manual_max_width", "最大幅(px):");
  limits.max_height = whole(typed.max_height, "label.manual_max_height", "最大高さ(px):");
  return manual;
}

void report_ignored_manual_limits(const ManualLimits& manual, Reporter& run_reporter) {
  for (const IgnoredManualLimit& limit : manual.ignored) {
    // The label is translated here and not while parsing, so parse_manual_limits needs no
    // language.
    const std::string label = run_reporter.translator().tr(limit.label_key, limit.label_japanese);
    run_reporter.log_result("警告: {label} は整数のみ有効です（入力値: {value}）。この指定は無視します。",
                            "log.invalid_integer_setting",
                            {{"label", strip_trailing_colons(label)}, {"value", limit.typed}});
  }
}

// Empty outside site mode, which callers take as no site limits. The format comes from
// output_format when given, otherwise from the selection.
std::optional<SiteSettings> _get_active_site_settings(const SiteSelection& selection, const Translator& translator,
                                                      std::optional<std::string_view> output_format) {
  if (!is_site_optimize_mode(selection.fps_mode)) return std::nullopt;
  const std::string key = _get_site_preset_key(selection.site_preset_key);
  SitePreset preset = _get_site_preset_definition(key);
  const bool manual = key == MANUAL_SITE_PRESET_KEY;
  // The manual limits replace the preset's as a whole, so an entry left blank means no limit.
  if (manual) preset.limits = selection.manual;

  SiteSettings record;
  record.site_preset_key = key;
  record.site_preset_label = _get_site_preset_label(key, translator.language());
  const Language language = translator.language();
  std::string_view notes = language == Language::en ? preset.notes_en : preset.notes;
  if (notes.empty()) notes = !preset.notes.empty() ? preset.notes : preset.notes_en;
  record.site_notes = std::string(notes);
  if (manual) {
    // parse_manual_limits sets both members alike; the fallback matters for a selection that fills
    // only the still one.
    const auto frames = preset.limits.animation_frame_limit ? preset.limits.animation_frame_limit : preset.limits.static_frame_limit;
    const auto size = preset.limits.animation_size_limit_mb ? preset.limits.animation_size_limit_mb : preset.limits.static_size_limit_mb;
    const std::string frames_text = _format_limit_value(frames, language);
    const std::string size_text = _format_limit_value(size, language, "MB");
    const std::string width_text = _format_limit_value(preset.limits.max_width, language, "px");
    const std::string height_text = _format_limit_value(preset.limits.max_height, language, "px");
    // The manual preset's general note gives way to the values in force, so the notice shows what
    // the user actually set.
    record.site_notes = language == Language::en
                            ? "Manual: frames " + frames_text + ", size " + size_text + ", width " + width_text +
                                  ", height " + height_text
                            : "手動制限: フレーム " + frames_text + ", 合計 " + size_text + ", 幅 " + width_text +
                                  ", 高さ " + height_text;
  }
  record.allow_still_output = preset.allow_still_output;
  record.supported_still_formats = copy_formats(preset.supported_still_formats);
  record.supported_animation_formats = copy_formats(preset.supported_animation_formats);
  record.default_output_format =
      preset.default_output_format.empty() ? std::string("gif") : std::string(preset.default_output_format);
  // Assigns only the SiteLimits base of the record. The fields set above stay, and a limit added
  // to SiteLimits is carried over without a change here.
  static_cast<SiteLimits&>(record) = preset.limits;

  std::string format = output_format ? std::string(*output_format) : selection.output_format;
  if (format.empty()) format = record.default_output_format;
  // Lower-casing has to come before the comparison below: "GIF" is stored as "gif" and then counts
  // as an animation. Whether the preset supports the format is not checked here.
  record.output_format = ascii_lower(format);
  record.is_animation_output = record.output_format == "gif" || record.output_format == "webp";
  return record;
}

std::string _build_site_notice_text(const std::optional<SiteSettings>& site_settings, const Translator& translator) {
  if (!site_settings) return {};
  return translator.tr("label.site_notice", "設定: {site} / {note}",
                       {{"site", site_settings->site_preset_label}, {"note", site_settings->site_notes}});
}

// Tries the current format, then the site's default, then a fixed order that puts animations
// first. With only "gif" allowed, a current "PNG" gives "gif".
std::string _get_preferred_output_format(std::string_view current_format,
                                         const std::optional<SiteSettings>& site_settings,
                                         std::span<const std::string> allowed_formats) {
  const std::string current = ascii_lower(current_format);
  // The comparison is exact and only the current format is lower-cased, so allowed_formats must
  // hold lower-case names.
  auto allowed = [&](std::string_view format) {
    return std::find(allowed_formats.begin(), allowed_formats.end(), format) != allowed_formats.end();
  };
  if (allowed(current)) return current;
  if (site_settings && !site_settings->default_output_format.empty() &&
      allowed(site_settings->default_output_format))
    return site_settings->default_output_format;
  for (std::string_view format : {"gif", "webp", "jpg", "png"})
    if (allowed(format)) return std::string(format);
  // Reached when none of the candidates is allowed, for instance with an empty list; the current
  // format is then kept.
  return current.empty() ? std::string("jpg") : current;
}

// Compares exactly, so callers trim and fold case beforehand if they need it.
std::string _ensure_string_choice(std::string_view value, std::span<const std::string_view> valid_values,
                                  std::string_view default_value) {
  for (auto option : valid_values)
    if (value == option) return std::string(value);
  return std::string(default_value);
}

// The default is clamped as well: with a range of 1 to 50, "120" gives 50, and so does "abc" with
// a default of 60. The minimum must not exceed the maximum, as std::clamp requires.
int _ensure_int_range(std::string_view value, int minimum, int maximum, int default_value) {
  const auto number = parse_whole_number(value);
  const std::int64_t integer = number ? *number : default_value;
  return static_cast<int>(std::clamp<std::int64_t>(integer, minimum, maximum));
}

}  // namespace vistrel
