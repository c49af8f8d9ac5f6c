/*
 * Checks which attempts the planner lays out, meaning pairs of frame count and scale in the order
 * they will be tried, and what it logs on the way. Most tests take real site presets through the
 * same steps a run uses to get their limits, then plan for one fixed input of 300 Full HD frames.
 * The expected lists are written out in full, so a change to a candidate grid, an estimate or a
 * preset shows up as a changed list. The helpers behind the plan, such as the estimates and the
 * choice of frame indices, are also tested on their own.
 */
#include "core/encoding/animation_planner.h"

#include <gtest/gtest.h>

#include "core/pipeline/animation_outcome.h"
#include "core/pipeline/frame_limit.h"
#include "core/sites/site_settings.h"
#include "support/recording_reporter.h"

namespace vistrel {
namespace {

// Log lines show this as 715.26 MB, since they divide by 1048576.
constexpr double TOTAL_BYTES = 750'000'000.0;  // 300 frames of 2.5 million bytes
constexpr long long FRAMES = 300;
const std::pair<int, int> FULL_HD{1920, 1080};

// The limits of a record made for the preset, as a run makes it.
AnimationLimits site_limits(const char* preset, const char* format) {
  // The limits are not typed in by hand: the preset goes through the frame limit decision and the
  // metadata record before it is read back as limits. The decision has to come first, because the
  // record is built from it.
  ProcessingSettings settings;
  settings.fps_mode = FPS_MODE_SITE_OPTIMIZE;
  settings.site_preset_key = preset;
  settings.output_format = *output_format_from_name(format);
  const Translator en(Language::en);
  const auto decision = _determine_frame_limit(true, settings, en, nullptr);
  ExtractionFacts inputs;
  inputs.is_animation_output = true;
  return animation_limits_of(_build_metadata(inputs, decision, settings));
}

std::vector<Attempt> attempts(std::initializer_list<std::pair<long long, double>> pairs) {
  std::vector<Attempt> out;
  for (auto [count, scale] : pairs) out.push_back({count, scale});
  return out;
}

// Fixes the input so that tests differ only in limits and profile. The last argument is a callback
// that receives the plan; here it does nothing.
AnimationPlan plan(testing::RecordingReporter& reporter, const AnimationLimits& limits,
                   const EstimateProfile& profile) {
  return plan_animation(reporter, limits, profile, FRAMES, FULL_HD, TOTAL_BYTES, [](const AnimationPlan&) {});
}

TEST(AnimationPlanner, GifForPixivCorrectsTheStartingScale) {
  testing::RecordingReporter reporter;
  const AnimationPlan p = plan(reporter, site_limits("pixiv_ugoira", "gif"), gif_estimate_profile());
  EXPECT_EQ(p.strategy, RetryStrategy::resolution_only);
  // The corrected start comes first, rounded to four places, followed by the fixed steps below it.
  // The frame count stays at 300 because this preset reduces resolution alone.
  EXPECT_EQ(p.attempts, attempts({{300, 0.3687}, {300, 0.3}, {300, 0.2}}));
  EXPECT_EQ(reporter.log_lines(),
            (std::vector<std::string>{"GIF estimated scale adjusted (site optimization): 25% → 37%.",
                                      "GIF estimated starting scale: 37% (total frames 715.26 MB)."}));
}

TEST(AnimationPlanner, WebpForPixiv) {
  testing::RecordingReporter reporter;
  const AnimationPlan p = plan(reporter, site_limits("pixiv_ugoira", "webp"), webp_estimate_profile());
  // The plain estimate is 0.2069, yet the plan starts at 0.724, about 3.5 times as much, and works
  // down. Starting at the estimate would skip larger scales that might still fit.
  EXPECT_NEAR(estimate_initial_scale(webp_estimate_profile(), TOTAL_BYTES, p.size_limit_bytes), 0.2069, 5e-5);
  EXPECT_EQ(p.attempts, attempts({{300, 0.724}, {300, 0.7}, {300, 0.6}, {300, 0.5}, {300, 0.4}, {300, 0.3},
                                  {300, 0.2}}));
}

TEST(AnimationPlanner, GifForXAlternatesFramesAndScales) {
  testing::RecordingReporter reporter;
  const AnimationPlan p = plan(reporter, site_limits("x_twitter", "gif"), gif_estimate_profile());
  EXPECT_EQ(p.strategy, RetryStrategy::alternate);
  // The tolerance is half a unit in the fourth decimal: the start scale is compared as a raw
  // value, while the lists below hold it rounded to 0.4013.
  EXPECT_NEAR(*p.start_scale, 0.4013, 5e-5);
  EXPECT_EQ(p.start_count, 76);
  // The first scale is the size cap, 1280 / 1920 = 0.6667, and not the estimate. The estimate
  // 0.4013 is slotted into the fixed steps, so larger scales are tried before it.
  EXPECT_EQ(p.scales, (std::vector<double>{0.6667, 0.6, 0.5, 0.4013, 0.4, 0.3, 0.2}));
  // Frame count and scale take turns, one step at a time: 76 to 75 frames, then 0.6667 to 0.6,
  // then 75 to 54, and so on. Once the scale reaches its last value, 0.2, at 9 frames, the count
  // goes on alone down to 1.
  EXPECT_EQ(p.attempts, attempts({{76, 0.6667}, {75, 0.6667}, {75, 0.6}, {54, 0.6}, {54, 0.5}, {36, 0.5},
                                  {36, 0.4013}, {24, 0.4013}, {24, 0.4}, {15, 0.4}, {15, 0.3}, {9, 0.3}, {9, 0.2},
                                  {6, 0.2}, {3, 0.2}, {1, 0.2}}));
  EXPECT_EQ(reporter.log_lines().front(), "X (Twitter): resizing to stay within 1280x1080.");
  EXPECT_EQ(reporter.log_lines().back(), "GIF estimated starting frame count: 76 frame(s) (total frames 715.26 MB).");
}

TEST(AnimationPlanner, GifForNoteReducesFramesOnly) {
  testing::RecordingReporter reporter;
  const AnimationPlan p = plan(reporter, site_limits("note", "gif"), gif_estimate_profile());
  EXPECT_EQ(p.strategy, RetryStrategy::frame_only);
  // A width cap of 640 on 1920 columns gives 1/3. It is kept apart in dimension_scale, which is
  // why the attempts below show a scale of 1.0 throughout.
  EXPECT_NEAR(p.dimension_scale, 1.0 / 3.0, 1e-9);
  EXPECT_EQ(_estimate_initial_frame_count(FRAMES, TOTAL_BYTES, p.size_limit_bytes, p.dimension_scale), 36);
  // Starts at 108, three times the estimate of 36, then follows the fixed counts below that, so
  // the estimate itself comes up as the fifth attempt.
  EXPECT_EQ(p.attempts, attempts({{108, 1.0}, {105, 1.0}, {75, 1.0}, {54, 1.0}, {36, 1.0}, {24, 1.0}, {15, 1.0},
                                  {9, 1.0}, {6, 1.0}, {3, 1.0}, {1, 1.0}}));
  EXPECT_EQ(reporter.log_lines().front(), "note: resizing to stay within 640x∞.");
}

TEST(AnimationPlanner, WithoutSiteLimitsEveryScaleOnce) {
  testing::RecordingReporter reporter;
  const AnimationPlan p = plan(reporter, AnimationLimits{}, gif_estimate_profile());
  // With no size limit there is nothing to estimate from, so the full list of ten scales is used
  // from 1.0 down, with all frames kept and nothing logged.
  EXPECT_EQ(p.attempts, attempts({{300, 1.0}, {300, 0.97}, {300, 0.9}, {300, 0.8}, {300, 0.7}, {300, 0.6},
                                  {300, 0.5}, {300, 0.4}, {300, 0.3}, {300, 0.2}}));
  EXPECT_TRUE(reporter.log_lines().empty());
}

TEST(AnimationPlanner, StrategiesOfThePresets) {
  const std::pair<const char*, RetryStrategy> cases[] = {
      {"pixiv_ugoira", RetryStrategy::resolution_only}, {"note", RetryStrategy::frame_only},
      {"threads", RetryStrategy::frame_only},           {"x_twitter", RetryStrategy::alternate},
      {"mastodon", RetryStrategy::alternate},           {"zenn", RetryStrategy::alternate},
      {"qiita", RetryStrategy::alternate},              {"tumblr", RetryStrategy::alternate}};
  for (auto [preset, strategy] : cases)
    EXPECT_EQ(_determine_animation_retry_strategy(site_limits(preset, "gif")), strategy) << preset;
}

TEST(AnimationPlanner, CandidateListsAndSelection) {
  // The start count leads even when it is not one of the fixed steps, and larger steps are
  // dropped. The list runs down to 1, except that a total of 0 gives just 0.
  EXPECT_EQ(_build_frame_count_candidates(300, 76), (std::vector<long long>{76, 75, 54, 36, 24, 15, 9, 6, 3, 1}));
  EXPECT_EQ(_build_frame_count_candidates(1), (std::vector<long long>{1}));
  EXPECT_EQ(_build_frame_count_candidates(3, 3), (std::vector<long long>{3, 2, 1}));
  EXPECT_EQ(_build_frame_count_candidates(0), (std::vector<long long>{0}));
  // The start is rounded to four places, 0.36866 to 0.3687, and fixed scales above it are left
  // out.
  EXPECT_EQ(_build_scale_candidates(0.36866), (std::vector<double>{0.3687, 0.3, 0.2}));
  EXPECT_EQ(_build_scale_candidates(std::nullopt).size(), 10u);
  // Spreads the picks evenly from first to last: 5 of 10 fall at 0, 2.25, 4.5, 6.75 and 9, giving
  // 0, 2, 4, 7, 9. Since 6.75 becomes 7, the positions are rounded and not cut off.
  EXPECT_EQ(_select_animation_frame_indices(10, 5), (std::vector<std::size_t>{0, 2, 4, 7, 9}));
  EXPECT_EQ(_select_animation_frame_indices(10, 1), (std::vector<std::size_t>{0}));
  // Asking for 8 of 3 frames gives 3, so no frame is repeated to fill the count.
  EXPECT_EQ(_select_animation_frame_indices(3, 8).size(), 3u);
  // A missing height cap leaves the width to decide, 640 / 1920. The next case already fits its
  // box and stays at 1.0, since the cap never enlarges.
  EXPECT_NEAR(_get_dimension_scale(1920, 1080, 640, std::nullopt), 0.3333, 1e-4);
  EXPECT_DOUBLE_EQ(_get_dimension_scale(400, 300, 640, 480), 1.0);
  // Never below the floors, however large the reduction.
  EXPECT_DOUBLE_EQ(estimate_initial_scale(gif_estimate_profile(), 1e12, 1000), 0.2);
  EXPECT_GE(_estimate_shared_initial_scale(gif_estimate_profile(), 1e12, 1000, 0.5), 0.01);
  EXPECT_DOUBLE_EQ(estimate_initial_scale(webp_estimate_profile(), 1000, 5000), 1.0);
  // 42 * 1.8 = 75.6 becomes 76. In the next case 200 * 3.0 = 600 is held to the 300 frames that
  // exist.
  EXPECT_EQ(_apply_frame_estimate_relaxation(42, 300, 1.8), 76);
  EXPECT_EQ(_apply_frame_estimate_relaxation(200, 300, 3.0), 300);
}

TEST(AnimationPlanner, StartingScaleWithinTheLimitNeedsNoCorrection) {
  testing::RecordingReporter reporter;
  const AnimationPlan p = plan_animation(reporter, site_limits("pixiv_ugoira", "gif"), gif_estimate_profile(), 10,
                                         std::pair{320, 240}, 1'000'000.0, [](const AnimationPlan&) {});
  // A million bytes is small enough to start at full size, so the starting scale is logged but the
  // adjustment line seen for the large input is not.
  EXPECT_EQ(p.start_scale, 1.0);
  EXPECT_EQ(reporter.log_keys(), (std::vector<std::string>{"log.gif_initial_scale"}));
}

}  // namespace
}  // namespace vistrel
