// The WebP reader on any bytes: it either refuses them with ImageReadError or
// keeps every promise of an animated image reader. Any other exception, a
// crash, a leak or a sanitizer report is a finding.
#include <cstdint>
#include <vector>

#include "animated_image_checks.h"
#include "core/imaging/webp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vistrel;
  if (fuzz::declares_large_canvas(data, size)) return 0;
  std::unique_ptr<AnimatedImageReader> reader;
  try {
    reader = open_webp(std::vector<std::uint8_t>(data, data + size));
  } catch (const ImageReadError&) {
    return 0;
  }
  // An ANMF frame holds its duration in 24 bits.
  fuzz::check_reader(*reader, AnimatedImageFormat::webp, 0xFFFFFF);
  return 0;
}
