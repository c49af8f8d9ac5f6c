#include "core/pipeline/clip_length.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

InputMetadata record_of(std::optional<double> source_fps, std::optional<double> duration) {
  InputMetadata record;
  record.source_fps = source_fps;
  record.duration = duration;
  record.frame_interval = 3;
  return record;
}

// The length an animation keeps is that of what its frames stand for: the
// whole input or range as read, or only the start that the frame limit let
// through; an input without time of its own, and a lone final frame, have none.
TEST(ClipLength, IsWhatTheFramesStandFor) {
  InputMetadata limited = record_of(30.0, 600.0);
  limited.reached_limit = true;
  limited.frame_limit = 5000;
  InputMetadata limited_by_seconds = limited;
  limited_by_seconds.sampled_fps = 2.0;  // a frame every half second
  InputMetadata unlimited = record_of(30.0, 12.5);
  unlimited.frame_limit = 350;  // a limit reading never reached

  struct Case {
    const char* name;
    InputMetadata record;
    FpsMode mode;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"read to its end", record_of(30.0, 10.0), FPS_MODE_SITE_OPTIMIZE, 10.0},
      {"limit not reached", unlimited, FPS_MODE_NORMAL, 12.5},
      {"stopped at the limit, every third frame", limited, FPS_MODE_NORMAL, 500.0},
      {"stopped at the limit, by seconds", limited_by_seconds, FPS_MODE_NORMAL, 2500.0},
      {"image sequence", record_of(std::nullopt, std::nullopt), FPS_MODE_NORMAL, std::nullopt},
      {"final frame", record_of(30.0, 10.0), FPS_MODE_FINAL_FRAME, std::nullopt},
      {"no duration", record_of(30.0, 0.0), FPS_MODE_NORMAL, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_length_seconds(c.record, c.mode), c.seconds) << c.name;
}

}  // namespace
}  // namespace vistrel
