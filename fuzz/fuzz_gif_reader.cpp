// The GIF reader on any bytes: it either refuses them with ImageReadError or
// keeps every promise of an animated image reader. Any other exception, a
// crash, a leak or a sanitizer report is a finding.
#include <cstdint>
#include <vector>

#include "animated_image_checks.h"
#include "core/imaging/byte_source.h"
#include "core/imaging/gif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vistrel;
  if (fuzz::declares_large_canvas(data, size)) return 0;
  std::unique_ptr<AnimatedImageReader> reader;
  try {
    reader = open_gif(std::make_unique<MemoryByteSource>(std::vector<std::uint8_t>(data, data + size)));
  } catch (const ImageReadError&) {
    return 0;
  }
  // The graphic control block holds hundredths of a second in 16 bits.
  fuzz::check_reader(*reader, AnimatedImageFormat::gif, 65535 * 10);
  return 0;
}
