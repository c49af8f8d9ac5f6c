#include "core/encoding/animation_timing.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vistrel
