// What every animated image reader promises, checked on whatever a fuzzer
// feeds it; a broken promise aborts, which libFuzzer reports as a crash.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <webp/decode.h>

#include "core/imaging/animated_image_reader.h"
#include "fuzz_require.h"

namespace vistrel::fuzz {

// Frames decoded per input: enough to reach disposal and blending of frames
// on frames, few enough that a 100000-frame file does not stall the fuzzer.
inline constexpr int FRAMES_TO_DECODE = 6;
// Files declaring more canvas pixels than this are skipped before opening:
// a canvas near the reader's limit costs a quarter gigabyte per copy and
// seconds per input under the sanitizers, and the fuzzer, which readily grows
// sizes to their maximum, would spend its hour clearing memory. The limit
// itself is still reached by canvases beyond it, which are refused cheaply.
inline constexpr std::int64_t LARGE_CANVAS_PIXELS = 1024 * 1024;

// Whether the header declares a canvas over LARGE_CANVAS_PIXELS but within the reader's limit.
inline bool declares_large_canvas(const std::uint8_t* data, std::size_t size) {
  std::int64_t width = 0, height = 0;
  if (size >= 10 && std::memcmp(data, "GIF", 3) == 0) {
    width = data[6] | (data[7] << 8);
    height = data[8] | (data[9] << 8);
  } else {
    int w = 0, h = 0;
    if (!WebPGetInfo(data, size, &w, &h)) return false;
    width = w;
    height = h;
  }
  const std::int64_t pixels = width * height;
  return pixels > LARGE_CANVAS_PIXELS && pixels <= MAX_ANIMATION_CANVAS_PIXELS;
}

// The reader `open` makes of the bytes; nothing when they declare a large
// canvas (skipped) or the reader refuses them with ImageReadError.
template <class Open>
std::unique_ptr<AnimatedImageReader> open_unless_refused(const std::uint8_t* data, std::size_t size, Open open) {
  if (declares_large_canvas(data, size)) return nullptr;
  try {
    return open(std::vector<std::uint8_t>(data, data + size));
  } catch (const ImageReadError&) {
    return nullptr;
  }
}

// The longest duration a frame of the format can hold: hundredths of a
// second in 16 bits in a GIF's graphic control block, milliseconds in 24
// bits in a WebP ANMF frame.
inline int longest_duration_ms(AnimatedImageFormat format) {
  return format == AnimatedImageFormat::gif ? 65535 * 10 : 0xFFFFFF;
}

inline void check_frame(const cv::Mat& frame, const AnimatedImageReader& reader) {
  FUZZ_REQUIRE(frame.type() == CV_8UC4 && frame.size() == reader.canvas_size() && frame.isContinuous());
}

// Opened: a frame table within the limits, sane durations, canvas-sized BGRA
// frames in order, and a frame that failed stays failed, with every later one.
inline void check_reader(AnimatedImageReader& reader, AnimatedImageFormat format) {
  FUZZ_REQUIRE(reader.format() == format);
  const cv::Size canvas = reader.canvas_size();
  FUZZ_REQUIRE(canvas.width > 0 && canvas.height > 0);
  FUZZ_REQUIRE(static_cast<std::int64_t>(canvas.width) * canvas.height <= MAX_ANIMATION_CANVAS_PIXELS);
  const int count = reader.frame_count();
  FUZZ_REQUIRE(count >= 1 && count <= MAX_ANIMATION_FRAMES);
  FUZZ_REQUIRE(reader.is_animated() == (count > 1));
  FUZZ_REQUIRE(reader.tell() == -1);
  for (int i = 0; i < count; ++i)
    if (const auto duration = reader.frame_duration_ms(i)) FUZZ_REQUIRE(*duration >= 0 && *duration <= longest_duration_ms(format));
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
  // Going back decodes again from the start and gives the same first frame.
  if (first_bad != 0) {
    const cv::Mat first = reader.seek(0).clone();
    if (frames > 1 && first_bad != 1) (void)reader.seek(1);
    FUZZ_REQUIRE(cv::norm(reader.seek(0), first, cv::NORM_INF) == 0);
  }
}

}  // namespace vistrel::fuzz
