// The active posting-site constraints: the selected preset, with the manual
// preset's limits taken from what the user typed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/site_constraints.h"
#include "core/sites/site_presets.h"
#include "core/text/tr.h"

namespace vistrel {

class Reporter;

bool is_site_optimize_mode(int fps_mode);

// The selected key without surrounding blanks; an unknown key gives pixiv_ugoira.
std::string _get_site_preset_key(std::string_view selected_key);
// A copy of the named preset (pixiv_ugoira for an unknown key).
SitePreset _get_site_preset_definition(std::string_view preset_key);
std::string _get_site_preset_label(std::string_view preset_key, Language language);

// A limit for display: "2.5", "10", "1.23457e+06" for reals, decimal for
// integers, the suffix right after the number; "Not set"/"指定なし" when absent.
std::string _format_limit_value(std::optional<double> value, Language language, std::string_view suffix = "",
                                std::string_view none_ja = "指定なし", std::string_view none_en = "Not set");
std::string _format_limit_value(std::optional<int> value, Language language, std::string_view suffix = "",
                                std::string_view none_ja = "指定なし", std::string_view none_en = "Not set");

// A positive number typed by the user, or nothing. With `as_int`, a value with
// a fractional part gives nothing.
std::optional<double> _parse_optional_positive_number(std::string_view raw_value, bool as_int = false);

// The four manual entries parsed: the frame limit serves stills and
// animations, and so does the size limit; no per-file limit.
ManualLimits parse_manual_limits(const ManualLimitTexts& typed);
// One warning per ignored limit, in the entries' order. Only a run reports
// them, once for each input; the window's notice stays silent.
void report_ignored_manual_limits(const ManualLimits& manual, Reporter& run_reporter);

std::optional<SiteSettings> _get_active_site_settings(const SiteSelection& selection, const Translator& translator,
                                                      std::optional<std::string_view> output_format = std::nullopt);

// "Settings: {site} / {note}" for the record; empty text without one.
std::string _build_site_notice_text(const std::optional<SiteSettings>& site_settings, const Translator& translator);

// The current format if allowed, else the record's default if allowed, else the
// first allowed of gif, webp, jpg, png, else the current format (or jpg).
std::string _get_preferred_output_format(std::string_view current_format,
                                         const std::optional<SiteSettings>& site_settings,
                                         std::span<const std::string> allowed_formats);

// The value if it is one of `valid_values`, else the default (the caller writes
// the default back into its control).
std::string _ensure_string_choice(std::string_view value, std::span<const std::string_view> valid_values,
                                  std::string_view default_value);
// The value read as an integer (the default when it is not one) and clamped.
int _ensure_int_range(std::string_view value, int minimum, int maximum, int default_value);

}  // namespace vistrel
