// Fuzzes the animated GIF/WebP reader: any input either opens and yields
// canvas-sized BGRA frames or is refused with ImageReadError. Any other
// exception, crash, leak or sanitizer report is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/imaging/animated_image_reader.h"

namespace {

void check_frame(const cv::Mat& frame, const vistrel::AnimatedImageReader& reader) {
  if (frame.type() != CV_8UC4 || frame.size() != reader.canvas_size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<vistrel::AnimatedImageReader> reader;
  try {
    reader = vistrel::open_animated_image(std::vector<std::uint8_t>(data, data + size));
  } catch (const vistrel::ImageReadError&) {
    return 0;
  }
  if (reader->frame_count() < 1 || reader->canvas_size().area() <= 0) std::abort();
  const int frames = std::min(reader->frame_count(), 6);
  for (int i = 0; i < frames; ++i) {
    (void)reader->frame_duration_ms(i);
    try {
      check_frame(reader->seek(i), *reader);
    } catch (const vistrel::ImageReadError&) {
      break;
    }
  }
  // Going back decodes again from the start, and must give a frame or the same refusal.
  try {
    check_frame(reader->seek(0), *reader);
  } catch (const vistrel::ImageReadError&) {
  }
  return 0;
}
