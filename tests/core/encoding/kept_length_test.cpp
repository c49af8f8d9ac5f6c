// A fitted animation that keeps its clip's length: the frames the fitting
// keeps share the clip's time in the file's own units, the search tries and
// keeps exactly what it would without the setting, and without it a fit
// that drops most frames says how much faster the animation plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "animation_fixture.h"
#include "core/imaging/animated_image_reader.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// 30 frames taken every third of a second from a 10 s clip, fitted to a
// limit that keeps fewer than half of them. Noise does not compress, so
// the limit decides how many frames stay.
struct KeptLength : testing::AnimationFixture {
  static constexpr double CLIP_SECONDS = 10.0;

  KeptLength() {
    paths.clear();
    for (int i = 0; i < 30; ++i) {
      cv::Mat noise(72, 96, CV_8UC3);
      cv::theRNG().state = static_cast<std::uint64_t>(i + 1);
      cv::randu(noise, 0, 256);
      const fs::path path = folder / ("frame_" + std::to_string(100 + i) + ".png");
      cv::imwrite(path.string(), noise);
      paths.push_back(path.string());
    }
    settings.frame_rate.extracted = 30;
    settings.frame_rate.source_fps = 30.0;
    settings.frame_rate.frame_interval = 10;
    settings.frame_rate.clip_seconds = CLIP_SECONDS;
    site_mode(0.04, std::nullopt);  // no frame limit: the fitting may drop frames
  }

  AnimationResult generate(const std::string& format, bool keep, const std::string& name) {
    settings.frame_rate.keep_clip_length = keep;
    reporter.clear();
    return generate_animation(job(format, name));
  }

  // What the file's frames add up to, in milliseconds, as its decoder reads them.
  long long file_duration_ms(const fs::path& path) {
    const auto reader = open_animated_image(path);
    long long total = 0;
    for (int i = 0; i < reader->frame_count(); ++i) total += reader->frame_duration_ms(i).value_or(0);
    return total;
  }
};

TEST_F(KeptLength, TheFramesKeptShareTheClipsLengthAndTheSearchIsUnchanged) {
  for (const std::string format : {"gif", "webp"}) {
    SCOPED_TRACE(format);
    const AnimationResult at_rate = generate(format, false, "at_rate");
    const AnimationResult kept = generate(format, true, "kept");
    ASSERT_TRUE(at_rate.fitted);
    ASSERT_TRUE(kept.fitted);

    // The same attempts and steps, judged alike, and the same one kept.
    ASSERT_EQ(kept.steps.size(), at_rate.steps.size());
    for (std::size_t i = 0; i < kept.steps.size(); ++i) {
      EXPECT_EQ(kept.steps[i].frame_count, at_rate.steps[i].frame_count) << i;
      EXPECT_EQ(kept.steps[i].scale_percent, at_rate.steps[i].scale_percent) << i;
      EXPECT_EQ(kept.steps[i].step, at_rate.steps[i].step) << i;
      EXPECT_EQ(kept.steps[i].evidence, at_rate.steps[i].evidence) << i;
      EXPECT_EQ(kept.steps[i].size_bytes, at_rate.steps[i].size_bytes) << i;
    }
    const int frames = kept.fitted->frame_count;
    EXPECT_EQ(frames, at_rate.fitted->frame_count);
    EXPECT_LT(frames * 2, 30);  // the fitting dropped most frames
    EXPECT_EQ(kept.fitted->scale, at_rate.fitted->scale);
    EXPECT_EQ(kept.size_bytes, at_rate.size_bytes);

    // At the rate (8 fps at least) the clip is over in a blink.
    const long long at_rate_ms = file_duration_ms(folder / ("at_rate." + format));
    EXPECT_LT(at_rate_ms, CLIP_SECONDS * 1000.0 / 2);
    EXPECT_DOUBLE_EQ(at_rate.fitted->duration_seconds, static_cast<double>(at_rate_ms) / 1000.0);

    // Kept: within a centisecond of the clip, in the file and in the result.
    const long long kept_ms = file_duration_ms(folder / ("kept." + format));
    EXPECT_NEAR(static_cast<double>(kept_ms), CLIP_SECONDS * 1000.0, 10.0);
    EXPECT_NEAR(kept.fitted->duration_seconds, CLIP_SECONDS, 0.01);
    EXPECT_NEAR(kept.fitted->frame_duration_ms, CLIP_SECONDS * 1000.0 / frames, 0.01);
    EXPECT_NEAR(kept.fitted->fps, frames / CLIP_SECONDS, 0.01);
  }
}

// GIF counts hundredths of a second: giflib's own reader sees the delays
// spread so that no two differ by more than one and they add up to the clip.
TEST_F(KeptLength, GifDelaysAreSpreadInCentiseconds) {
  const AnimationResult kept = generate("gif", true, "kept");
  ASSERT_TRUE(kept.fitted);
  const auto structure = testing::read_gif_structure(folder / "kept.gif");
  ASSERT_EQ(static_cast<int>(structure.frames.size()), kept.fitted->frame_count);
  int total = 0, shortest = 1 << 20, longest = 0;
  for (const auto& frame : structure.frames) {
    total += frame.delay_cs;
    shortest = std::min(shortest, frame.delay_cs);
    longest = std::max(longest, frame.delay_cs);
  }
  EXPECT_EQ(total, 1000);
  EXPECT_LE(longest - shortest, 1);
  EXPECT_EQ(reporter.log_lines().front(),
            "Starting animation render: GIF / 30 frame(s) / keeping the clip's length of 10.00 s.");
}

// Without the setting, a fit that keeps fewer than half the frames says how
// much faster than the clip the animation plays, and names the setting; one
// that keeps them all, one that keeps the length, and one whose input has
// no length of its own say nothing.
TEST_F(KeptLength, AFitThatDropsMostFramesSaysHowMuchFasterItPlays) {
  const AnimationResult at_rate = generate("gif", false, "at_rate");
  ASSERT_TRUE(at_rate.fitted);
  const int frames = at_rate.fitted->frame_count;
  const double played = at_rate.fitted->duration_seconds;
  char factor[16];
  std::snprintf(factor, sizeof factor, "%.1f", CLIP_SECONDS / played);
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%.1f", played);
  const std::vector<std::string> lines = reporter.log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Warning: Fitting kept " + std::to_string(frames) + " of 30 frames, so the animation plays " +
                          factor + " times faster than the clip (10.0 s → " + seconds +
                          " s). Turn on \"Keep clip length\" (--keep-length) to keep the clip's length."),
            lines.end());

  generate("gif", true, "kept");
  EXPECT_FALSE(reporter.logged("log.fit_plays_faster"));

  settings.frame_rate.clip_seconds.reset();  // an image sequence
  generate("gif", false, "sequence");
  EXPECT_FALSE(reporter.logged("log.fit_plays_faster"));
  generate("gif", true, "sequence_kept");
  EXPECT_TRUE(reporter.logged("log.keep_length_unknown"));

  settings.frame_rate.clip_seconds = CLIP_SECONDS;
  settings.limits = {};  // nothing to fit: every frame stays
  const AnimationResult whole = generate("gif", false, "whole");
  ASSERT_TRUE(whole.fitted);
  EXPECT_EQ(whole.fitted->frame_count, 30);
  EXPECT_FALSE(reporter.logged("log.fit_plays_faster"));
}

// The wait before the first attempt is named in the status line.
TEST_F(KeptLength, TheStatusLineSaysTheFramesAreMeasuredBeforeTheFirstAttempt) {
  generate("webp", false, "status");
  std::vector<std::string> statuses;
  for (const auto& e : reporter.of_kind(testing::ReportEvent::Kind::status)) statuses.push_back(e.key);
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses[0], "status.measuring_frames");
  EXPECT_EQ(statuses[1], "log.webp_compression_quality");
  EXPECT_EQ(reporter.of_kind(testing::ReportEvent::Kind::status)[0].text, "Measuring 30 frame(s) for status.webp...");
}

}  // namespace
}  // namespace vistrel
