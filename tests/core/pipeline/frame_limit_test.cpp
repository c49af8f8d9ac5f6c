/*
 * Checks how the frame limit of a run is decided and reported. Mode, preset, output format and
 * manual limits go into a decision; its sources then feed the summary line, its binding labels
 * name what set the limit, and _build_metadata copies its site values into an input's record.
 * Manual limits have to be parsed into the settings before a decision is asked for, because the
 * decision works from the parsed form. Expected texts are in English, so the translator and the
 * reporters are created for that language.
 */
#include <gtest/gtest.h>

#include "core/pipeline/frame_limit.h"
#include "support/recording_reporter.h"

namespace vistrel {
namespace {

const Translator EN(Language::en);

struct LimitCase {
  FpsMode fps_mode;
  const char* preset;
  const char* format;
  // Empty means that reading is not limited.
  std::optional<int> limit;
  std::vector<std::string> binding;
  // Empty means that no line is logged, which is also expected for the plain soft limit of 5000 in
  // normal mode.
  std::optional<std::string> summary_line;
};

TEST(FrameLimit, DecisionAndSummaryLine) {
  // The smallest source wins and gives its label: 350 against 5000 applies 350. The same preset
  // appears in several modes to show that its site limit counts only under site optimization:
  // pixiv_ugoira gives 150 there, but 5000 for a GIF in normal mode. Stills have no soft limit, so
  // the jpg line names one source.
  const LimitCase cases[] = {
      {FPS_MODE_NORMAL, "pixiv_ugoira", "jpg", std::nullopt, {}, std::nullopt},
      {FPS_MODE_FINAL_FRAME, "pixiv_ugoira", "png", std::nullopt, {}, std::nullopt},
      {FPS_MODE_NORMAL, "pixiv_ugoira", "gif", 5000, {"Soft limit"}, std::nullopt},
      {FPS_MODE_SITE_OPTIMIZE, "pixiv_ugoira", "jpg", 150, {"Site limit"},
       "Frame limit: Site limit: 150 → applied 150 frame(s)."},
      {FPS_MODE_SITE_OPTIMIZE, "x_twitter", "webp", 350, {"Site limit"},
       "Frame limit: Site limit: 350 / Soft limit: 5000 → applied 350 frame(s)."},
      {FPS_MODE_SITE_OPTIMIZE, "mastodon", "gif", 1000, {"Site optimization start cap"},
       "Frame limit: Site optimization start cap: 1000 / Soft limit: 5000 → applied 1000 frame(s)."},
      {FPS_MODE_SITE_OPTIMIZE, "manual", "png", std::nullopt, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    ProcessingSettings settings;
    settings.fps_mode = c.fps_mode;
    settings.site_preset_key = c.preset;
    settings.output_format = *output_format_from_name(c.format);
    const bool animation = std::string(c.format) == "gif" || std::string(c.format) == "webp";
    const auto decision = _determine_frame_limit(animation, settings, EN, nullptr);
    EXPECT_EQ(decision.frame_limit, c.limit) << c.preset << " " << c.format;
    EXPECT_EQ(decision.binding_labels, c.binding) << c.preset << " " << c.format;
    testing::RecordingReporter reporter(Language::en);
    _log_limit_summary(reporter, decision.limit_sources, decision.frame_limit);
    const auto lines = reporter.log_lines();
    // No output is turned into an empty optional, so that silence and a wrong line both fail the
    // same comparison.
    EXPECT_EQ(lines.empty() ? std::nullopt : std::optional<std::string>(lines[0]), c.summary_line) << c.preset;
  }
}

TEST(FrameLimit, ASiteLimitOf5000BindsWithTheSoftLimit) {
  ProcessingSettings settings;
  settings.fps_mode = FPS_MODE_SITE_OPTIMIZE;
  settings.site_preset_key = "manual";
  // Equal to the soft limit, so neither source is smaller and both are binding, the site's label
  // first.
  settings.manual_limits = parse_manual_limits({.frame_limit = "5000"});
  const auto decision = _determine_frame_limit(true, settings, EN, nullptr);
  EXPECT_EQ(decision.binding_labels, (std::vector<std::string>{"Site limit", "Soft limit"}));
  EXPECT_EQ(binding_label_text(decision.binding_labels, EN), "Site limit / Soft limit");
  // Without a binding source the text falls back to a general label instead of being empty.
  EXPECT_EQ(binding_label_text({}, EN), "Frame limit");
}

// Manual limits are parsed once at Start; each input's decision repeats the
// warning about an ignored one, and only the manual preset's do.
TEST(FrameLimit, EachInputReportsTheIgnoredManualLimits) {
  ProcessingSettings settings;
  settings.fps_mode = FPS_MODE_SITE_OPTIMIZE;
  settings.site_preset_key = "manual";
  // One value is unusable and one is good: 12.5 must leave the frame limit empty without costing
  // the width of 300.
  settings.manual_limits = parse_manual_limits({.frame_limit = "12.5", .max_width = "300"});
  testing::RecordingReporter run(Language::en);
  for (int input = 0; input < 2; ++input) {
    const auto decision = _determine_frame_limit(true, settings, EN, &run);
    EXPECT_EQ(decision.site_settings->max_width, 300);
    EXPECT_FALSE(decision.site_settings->animation_frame_limit);
  }
  const std::string warning = "Warning: Max Frames accepts integers only (12.5); ignoring this setting.";
  EXPECT_EQ(run.log_lines(), (std::vector<std::string>{warning, warning}));

  testing::RecordingReporter other(Language::en);
  // The bad 12.5 is still in the settings. It must stay silent when another preset is chosen, and
  // also when the manual preset is chosen but site optimization is off.
  settings.site_preset_key = "x_twitter";
  _determine_frame_limit(true, settings, EN, &other);
  settings.site_preset_key = "manual";
  settings.fps_mode = FPS_MODE_NORMAL;
  _determine_frame_limit(true, settings, EN, &other);
  EXPECT_TRUE(other.log_lines().empty());
}

TEST(FrameLimit, MetadataCarriesTheSiteFields) {
  ProcessingSettings settings;
  settings.fps_mode = FPS_MODE_SITE_OPTIMIZE;
  settings.site_preset_key = "manual";
  settings.manual_limits = parse_manual_limits({.size_limit = "2.5"});
  // A still format, so the 2.5 given as the size limit is also expected as the static limit.
  settings.output_format = OutputFormat::png;
  const auto decision = _determine_frame_limit(false, settings, EN, nullptr);
  // Source rate and duration are left unset here, and the record must keep them empty rather than
  // make up a value.
  ExtractionFacts inputs;
  inputs.paths = {"a.png", "b.png"};
  inputs.extracted = 2;
  inputs.frame_interval = 1;
  const InputMetadata record = _build_metadata(inputs, decision, settings);
  EXPECT_TRUE(record.site_optimize_mode);
  EXPECT_FALSE(record.pixiv_mode);
  EXPECT_FALSE(record.frame_limit);
  EXPECT_FALSE(record.explicit_frame_limit);
  EXPECT_EQ(record.size_limit_mb, 2.5);
  EXPECT_EQ(record.static_size_limit_mb, 2.5);
  EXPECT_EQ(record.output_format, OutputFormat::png);
  EXPECT_FALSE(record.source_fps);
  EXPECT_FALSE(record.duration);

  // The manual preset and its limits remain in the settings; changing the mode alone must keep
  // them out of the record.
  settings.fps_mode = FPS_MODE_NORMAL;
  const InputMetadata plain = _build_metadata(inputs, _determine_frame_limit(false, settings, EN, nullptr), settings);
  EXPECT_FALSE(plain.site_optimize_mode);
  EXPECT_FALSE(plain.size_limit_mb);
  EXPECT_FALSE(plain.site_preset_key);
}

}  // namespace
}  // namespace vistrel
