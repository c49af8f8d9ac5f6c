#include "core/trim/frame_positions.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(FramePositions, AnimationFramesStartWhereTheFramesBeforeThemEnd) {
  // Frames without a usable duration are shown for 100 ms.
  const AnimationTimeLine line = animation_time_line({100, 500, 0, std::nullopt, -20, 30});
  EXPECT_EQ(line.starts, (std::vector<double>{0.0, 0.1, 0.6, 0.7, 0.8, 0.9}));
  EXPECT_DOUBLE_EQ(line.length_seconds, 0.93);
}

TEST(FramePositions, TheStartIsKeptAndTheEndLeftOut) {
  const std::vector<double> positions = {0.0, 0.1, 0.3, 0.6, 0.7, 0.9};
  struct Case {
    InputRange range;
    FrameSpan span;
  };
  const Case cases[] = {
      {{0.3, 0.7}, {2, 2}},
      {{0.29, 0.71}, {2, 3}},
      {{0.3 - 1e-9, 0.7 - 1e-9}, {2, 2}},  // within the tolerance of a frame: on it
      {{std::nullopt, 0.1}, {0, 1}},
      {{0.65, std::nullopt}, {4, 2}},
      {{0.95, std::nullopt}, {6, 0}},
      {{0.31, 0.59}, {3, 0}},
      {{0.7, 0.3}, {4, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(frames_inside(positions, c.range), c.span) << c.range.start.value_or(-1);
}

// Times typed for a constant rate land on its frames: 8 s at 29.97 fps is
// between frames 239 (7.975 s) and 240 (8.008 s); 8.008 s is frame 240 itself.
TEST(FramePositions, ConstantRateAndImages) {
  EXPECT_EQ(constant_rate_frames_inside(300, 30.0, {4.0, 5.0}), (FrameSpan{120, 30}));
  EXPECT_EQ(constant_rate_frames_inside(300, 30.0, {4.0 + 1e-9, 5.0 - 1e-9}), (FrameSpan{120, 30}));
  EXPECT_EQ(constant_rate_frames_inside(300, 29.97, {8.0, std::nullopt}), (FrameSpan{240, 60}));
  EXPECT_EQ(constant_rate_frames_inside(300, 29.97, {240 / 29.97, 241 / 29.97}), (FrameSpan{240, 1}));
  EXPECT_EQ(constant_rate_frames_inside(300, 30.0, {12.0, 20.0}), (FrameSpan{300, 0}));
  EXPECT_EQ(constant_rate_frames_inside(300, 30.0, {std::nullopt, 20.0}), (FrameSpan{0, 300}));
  EXPECT_EQ(images_inside(10, {2.0, 7.0}), (FrameSpan{2, 5}));
  EXPECT_EQ(images_inside(10, {9.0, 12.0}), (FrameSpan{9, 1}));
  EXPECT_EQ(images_inside(10, {10.0, std::nullopt}), (FrameSpan{10, 0}));
}

}  // namespace
}  // namespace vistrel
