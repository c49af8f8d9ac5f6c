// What every animated image reader promises, checked on whatever a fuzzer
// feeds it; a broken promise aborts, which libFuzzer reports as a crash.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "core/imaging/animated_image_reader.h"
#include "fuzz_require.h"

namespace vistrel::fuzz {

// Frames decoded per input: enough to reach disposal and blending of frames
// on frames, few enough that a 100000-frame file does not stall the fuzzer.
inline constexpr int FRAMES_TO_DECODE = 6;


inline void check_frame(const cv::Mat& frame, const AnimatedImageReader& reader) {
  FUZZ_REQUIRE(frame.type() == CV_8UC4 && frame.size() == reader.canvas_size() && frame.isContinuous());
}

// Opened: a frame table within the limits, sane durations, canvas-sized BGRA
// frames in order, and a frame that failed stays failed, with every later one.
inline void check_reader(AnimatedImageReader& reader, AnimatedImageFormat format, int longest_duration_ms) {
  FUZZ_REQUIRE(reader.format() == format);
  const cv::Size canvas = reader.canvas_size();
  FUZZ_REQUIRE(canvas.width > 0 && canvas.height > 0);
  FUZZ_REQUIRE(static_cast<std::int64_t>(canvas.width) * canvas.height <= MAX_ANIMATION_CANVAS_PIXELS);
  const int count = reader.frame_count();
  FUZZ_REQUIRE(count >= 1 && count <= MAX_ANIMATION_FRAMES);
  FUZZ_REQUIRE(reader.is_animated() == (count > 1));
  FUZZ_REQUIRE(reader.tell() == -1);
  for (int i = 0; i < count; ++i)
    if (const auto duration = reader.frame_duration_ms(i)) FUZZ_REQUIRE(*duration >= 0 && *duration <= longest_duration_ms);
  try {
    (void)reader.frame_duration_ms(count);
    FUZZ_REQUIRE(!"a duration past the last frame is refused");
  } catch (const std::out_of_range&) {
  }

  const int frames = std::min(count, FRAMES_TO_DECODE);
  int first_bad = -1;
  for (int i = 0; i < frames; ++i) {
    try {
      check_frame(reader.seek(i), reader);
      FUZZ_REQUIRE(reader.tell() == i);
    } catch (const ImageReadError&) {
      first_bad = i;
      break;
    }
  }
  if (first_bad >= 0) {
    // Frames on top of a failed one cannot be shown either, and the failure is remembered.
    for (int i = first_bad; i < frames; ++i) {
      try {
        (void)reader.seek(i);
        FUZZ_REQUIRE(!"a frame on top of a failed one is refused");
      } catch (const ImageReadError&) {
      }
    }
  }
  // Going back decodes again from the start: the first frame is the same as before, or the same refusal.
  if (first_bad != 0) {
    const cv::Mat first = reader.seek(0).clone();
    if (frames > 1 && first_bad != 1) (void)reader.seek(1);
    FUZZ_REQUIRE(cv::norm(reader.seek(0), first, cv::NORM_INF) == 0);
  }
}

}  // namespace vistrel::fuzz
