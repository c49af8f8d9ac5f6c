/*
 * Checks how a site preset or hand-typed limits become a record of output limits, and how that
 * record leads to a notice text and a preferred format. The limit texts pass through
 * parse_manual_limits into a selection, and _get_active_site_settings turns the selection into a
 * record, but only in site-optimize mode. The notice and format helpers take that optional record
 * and also accept an empty one. Parsing merely collects ignored entries;
 * report_ignored_manual_limits logs them later.
 */
#include "core/sites/site_settings.h"

#include <gtest/gtest.h>

#include "support/recording_reporter.h"

namespace vistrel {
namespace {

const Translator EN(Language::en);
const Translator JA(Language::ja);

// Builds a selection in site-optimize mode. Just the parsed limits are kept here, so entries that
// parsing ignored leave no trace in tests that use this helper.
SiteSelection site(std::string key, std::string format = "jpg", const ManualLimitTexts& manual = {}) {
  return {FPS_MODE_SITE_OPTIMIZE, std::move(key), parse_manual_limits(manual).limits, std::move(format)};
}

TEST(SiteSettings, OnlyInSiteOptimizeMode) {
  for (int mode : {FPS_MODE_NORMAL, FPS_MODE_FINAL_FRAME}) {
    SiteSelection s = site("x_twitter");
    s.fps_mode = mode;
    EXPECT_FALSE(_get_active_site_settings(s, EN));
    // Without a record the notice is an empty string, not an error.
    EXPECT_EQ(_build_site_notice_text(_get_active_site_settings(s, EN), EN), "");
  }
}

TEST(SiteSettings, PresetRecordAndNotice) {
  // The spaces around the key are trimmed before the preset is looked up.
  const auto pixiv = _get_active_site_settings(site(" pixiv_ugoira "), EN);
  ASSERT_TRUE(pixiv);
  EXPECT_EQ(_build_site_notice_text(pixiv, EN),
            "Settings: Pixiv (Ugoira) / Still: 150 frames / 30 MB / 8 MB each, Animation: 500 frames / 16 MB");
  EXPECT_EQ(pixiv->static_frame_limit, 150);
  EXPECT_EQ(pixiv->max_file_size_mb, 8.0);
  EXPECT_FALSE(pixiv->is_animation_output);

  // The requested format is part of the record: "GIF" is stored in lower case and makes this an
  // animation output, while the Pixiv record above, asked for jpg, is not one.
  const auto x = _get_active_site_settings(site("x_twitter", "GIF"), EN);
  ASSERT_TRUE(x);
  EXPECT_EQ(x->output_format, "gif");
  EXPECT_TRUE(x->is_animation_output);
  EXPECT_EQ(x->animation_frame_limit, 350);
  EXPECT_EQ(x->max_width, 1280);
  EXPECT_FALSE(x->allow_still_output);
  EXPECT_TRUE(x->supported_still_formats.empty());

  // An unknown key behaves as Pixiv, labelled in the UI language.
  const auto unknown = _get_active_site_settings(site("myspace"), JA);
  EXPECT_EQ(unknown->site_preset_key, "pixiv_ugoira");
  EXPECT_EQ(unknown->site_preset_label, "Pixiv（うごイラ）");
}

TEST(SiteSettings, ManualLimitsFromTheEntries) {
  // Blank entries mean no limit, which the notes show as "Not set" in the UI language.
  const auto empty = _get_active_site_settings(site("manual"), EN);
  EXPECT_EQ(empty->site_notes, "Manual: frames Not set, size Not set, width Not set, height Not set");
  EXPECT_FALSE(empty->animation_size_limit_mb);
  EXPECT_EQ(_get_active_site_settings(site("manual"), JA)->site_notes,
            "手動制限: フレーム 指定なし, 合計 指定なし, 幅 指定なし, 高さ 指定なし");

  // "300.0" and "3e2" both count as the integer 300 because neither has a fraction. "2.50" is
  // shown as 2.5, and "0" sets no limit.
  const auto typed = _get_active_site_settings(site("manual", "webp", {"300.0", "2.50", "3e2", "0"}), EN);
  EXPECT_EQ(typed->site_notes, "Manual: frames 300, size 2.5MB, width 300px, height Not set");
  EXPECT_EQ(typed->static_frame_limit, 300);
  // The single frame entry fills both the still and the animation limit.
  EXPECT_EQ(typed->animation_frame_limit, 300);
  EXPECT_EQ(typed->static_size_limit_mb, 2.5);
  // The typed size limits the total; no limit for each single file follows from it.
  EXPECT_FALSE(typed->max_file_size_mb);
  EXPECT_EQ(_get_active_site_settings(site("manual", "jpg", {"", "10", "", ""}), EN)->site_notes,
            "Manual: frames Not set, size 10MB, width Not set, height Not set");
}

TEST(SiteSettings, FractionalIntegersAreIgnoredAndReportedByTheRun) {
  testing::RecordingReporter run(Language::en);
  // In order: frames, size, width, height. Only "12.5" and " 640.5 " are numbers with a fraction
  // in an integer field, so they are the two reported; "-3" and "abc" are dropped silently.
  const ManualLimitTexts typed{"12.5", "-3", "abc", " 640.5 "};
  const ManualLimits manual = parse_manual_limits(typed);  // parsing alone logs nothing
  EXPECT_FALSE(manual.limits.static_frame_limit);
  EXPECT_FALSE(manual.limits.static_size_limit_mb);
  EXPECT_FALSE(manual.limits.max_width);  // no number: ignored without a word
  EXPECT_FALSE(manual.limits.max_height);
  ASSERT_EQ(manual.ignored.size(), 2u);
  report_ignored_manual_limits(manual, run);
  // The warnings quote the trimmed text, so " 640.5 " appears as 640.5.
  EXPECT_EQ(run.log_lines(),
            (std::vector<std::string>{
                "Warning: Max Frames accepts integers only (12.5); ignoring this setting.",
                "Warning: Max Height (px) accepts integers only (640.5); ignoring this setting."}));
  EXPECT_EQ(run.log_keys()[0], "log.invalid_integer_setting");
}

TEST(SiteSettings, LimitFormattingAndPreferredFormat) {
  // Limits are written with six significant digits and no trailing zeros, so 10.0 becomes "10".
  EXPECT_EQ(_format_limit_value(std::optional<double>(1234567.0), Language::en), "1.23457e+06");
  EXPECT_EQ(_format_limit_value(std::optional<double>(10.0), Language::en, "MB"), "10MB");
  EXPECT_EQ(_format_limit_value(std::optional<int>(640), Language::en, "px"), "640px");

  const auto x = _get_active_site_settings(site("x_twitter"), EN);
  const std::vector<std::string> gif_only = {"gif"};
  // jpg is not in the list of available formats, so the choice moves to gif.
  EXPECT_EQ(_get_preferred_output_format("jpg", x, gif_only), "gif");
  const std::vector<std::string> all = {"jpg", "png", "gif", "webp"};
  EXPECT_EQ(_get_preferred_output_format("WEBP", _get_active_site_settings(site("manual"), EN), all), "webp");
  const std::vector<std::string> none;
  // With neither a request, a record nor a list to choose from, jpg is the last resort.
  EXPECT_EQ(_get_preferred_output_format("", std::nullopt, none), "jpg");
}

TEST(ControlValidation, ChoicesAndIntegerRanges) {
  const std::string_view fps_modes[] = {"auto", "custom"};
  EXPECT_EQ(_ensure_string_choice("custom", fps_modes, "auto"), "custom");
  EXPECT_EQ(_ensure_string_choice("fast", fps_modes, "auto"), "auto");
  // A readable integer is clamped, so "80" gives 50 and "0" gives 1; the default of 24 is used
  // only when the text is no integer, as with "12.5".
  EXPECT_EQ(_ensure_int_range("80", 1, 50, 24), 50);
  EXPECT_EQ(_ensure_int_range("0", 1, 50, 24), 1);
  EXPECT_EQ(_ensure_int_range("12.5", 1, 50, 24), 24);
  EXPECT_EQ(_ensure_int_range("", 0, 254, 0), 0);
}

}  // namespace
}  // namespace vistrel
