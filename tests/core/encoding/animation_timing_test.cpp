#include "core/encoding/animation_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace vistrel {
namespace {

FrameRateBasis source(std::optional<double> fps, std::optional<long long> interval, int extracted = 0) {
  FrameRateBasis basis;
  basis.source_fps = fps;
  basis.frame_interval = interval;
  basis.extracted = extracted;
  return basis;
}

TEST(AnimationTiming, WorkedValues) {
  struct Case {
    FrameRateBasis basis;
    long long frames;
    double rate;
    int duration_ms;
  };
  FrameRateBasis custom = source(30.0, 1);
  custom.fps_override = 50;
  const Case cases[] = {
      {source(30.0, 15), 100, 8.0, 125},  {source(30.0, 15), 300, 20.0, 50}, {source(30.0, 15), 600, 30.0, 33},
      {source(24.0, 1), 120, 24.0, 42},   {source(10.0, 1), 50, 10.0, 100},  {source(5.0, 1), 300, 5.0, 200},
      {source(0.5, 1), 100, 1.0, 1000},   {source(std::nullopt, 1), 40, 8.0, 125},
      {source(std::nullopt, 1), 600, 30.0, 33}, {custom, 7, 50.0, 20},
      // An attempt with half the frames keeps the sampled rate.
      {source(30.0, 1, 300), 150, 30.0, 33},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(_compute_animation_fps(c.basis, c.frames), c.rate) << c.frames;
    EXPECT_EQ(_compute_frame_duration_ms(c.basis, c.frames), c.duration_ms) << c.frames;
  }
}

TEST(AnimationTiming, CustomRatesRoundHalfToEven) {
  const std::pair<int, int> cases[] = {{24, 42}, {12, 83}, {25, 40}, {16, 62}};
  for (auto [rate, duration] : cases) {
    FrameRateBasis basis = source(30.0, 1);
    basis.fps_override = rate;
    EXPECT_EQ(_compute_frame_duration_ms(basis), duration) << rate;
  }
  FrameRateBasis zero = source(std::nullopt, std::nullopt);
  zero.fps_override = 0;
  EXPECT_DOUBLE_EQ(_compute_animation_fps(zero), 8.0);  // extracted 0 counts as one frame
  EXPECT_DOUBLE_EQ(_compute_animation_fps(source(12.0, 3)), 8.0);
}

// Without a kept length every frame shows for the rate's duration, whether
// the clip's length is known or not: the file is what it always was.
TEST(AnimationTiming, AtARateEveryFrameShowsAlikeWhateverTheClipLength) {
  for (const bool length_known : {false, true}) {
    FrameRateBasis basis = source(30.0, 1, 300);
    if (length_known) basis.clip_seconds = 10.0;
    EXPECT_EQ(_compute_frame_delays(basis, 24, DelayUnit::centiseconds), std::vector<int>(24, 3));
    EXPECT_EQ(_compute_frame_delays(basis, 24, DelayUnit::milliseconds), std::vector<int>(24, 33));
    basis.fps_override = 12;
    EXPECT_EQ(_compute_frame_delays(basis, 5, DelayUnit::centiseconds), std::vector<int>(5, 8));
    EXPECT_EQ(_compute_frame_delays(basis, 5, DelayUnit::milliseconds), std::vector<int>(5, 83));
  }
}

// A kept length is shared by the frames in whole units of the file: the
// frames differ by one unit at most and add up to the length rounded to the
// unit, whatever the number of frames; a custom rate gives way. A clip too
// short for 20 ms a frame gets 20 ms a frame.
TEST(AnimationTiming, AKeptLengthIsSharedByTheFramesInTheFilesUnits) {
  struct Case {
    double clip_seconds;
    long long frames;
    DelayUnit unit;
    long long total_units;
  };
  const Case cases[] = {
      {10.0, 24, DelayUnit::centiseconds, 1000},  {10.0, 24, DelayUnit::milliseconds, 10000},
      {10.0, 7, DelayUnit::centiseconds, 1000},   {10.0, 300, DelayUnit::centiseconds, 1000},
      {9.996, 36, DelayUnit::centiseconds, 1000}, {2.4049, 13, DelayUnit::milliseconds, 2405},
      {10.0, 1, DelayUnit::centiseconds, 1000},
      // 600 frames in 10 s would be 16.7 ms each.
      {10.0, 600, DelayUnit::centiseconds, 1200}, {10.0, 600, DelayUnit::milliseconds, 12000},
  };
  for (const auto& c : cases) {
    FrameRateBasis basis = source(30.0, 1, 300);
    basis.clip_seconds = c.clip_seconds;
    basis.keep_clip_length = true;
    basis.fps_override = 12;
    const std::vector<int> delays = _compute_frame_delays(basis, c.frames, c.unit);
    ASSERT_EQ(static_cast<long long>(delays.size()), c.frames);
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0LL), c.total_units) << c.clip_seconds << " " << c.frames;
    const auto [shortest, longest] = std::minmax_element(delays.begin(), delays.end());
    EXPECT_LE(*longest - *shortest, 1) << c.frames;
    EXPECT_GE(*shortest * static_cast<int>(c.unit), MIN_FRAME_DURATION_MS) << c.frames;
    const double seconds = animation_seconds(delays, c.unit);
    EXPECT_DOUBLE_EQ(seconds, static_cast<double>(c.total_units) * static_cast<int>(c.unit) / 1000.0);
    // The rate is the one the frames really play at.
    EXPECT_NEAR(_compute_animation_fps(basis, c.frames), static_cast<double>(c.frames) / seconds, 0.01) << c.frames;
  }
}

TEST(AnimationTiming, ALengthIsKeptOnlyWhenAskedForAndKnown) {
  FrameRateBasis basis = source(30.0, 1, 300);
  basis.keep_clip_length = true;
  EXPECT_FALSE(basis.kept_length_seconds());  // an image sequence has no length
  EXPECT_EQ(_compute_frame_delays(basis, 24, DelayUnit::milliseconds), std::vector<int>(24, 33));
  basis.clip_seconds = 0.0;
  EXPECT_FALSE(basis.kept_length_seconds());
  basis.clip_seconds = 10.0;
  EXPECT_EQ(basis.kept_length_seconds(), 10.0);
  basis.keep_clip_length = false;
  EXPECT_FALSE(basis.kept_length_seconds());
}

}  // namespace
}  // namespace vistrel
