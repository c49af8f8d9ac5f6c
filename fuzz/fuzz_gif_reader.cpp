// The GIF reader on any bytes: it either refuses them with ImageReadError or
// keeps every promise of an animated image reader. Any other exception, a
// crash, a leak or a sanitizer report is a finding.
#include <cstdint>

#include "animated_image_checks.h"
#include "core/imaging/byte_source.h"
#include "core/imaging/gif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vistrel;
  if (const auto reader = fuzz::open_unless_refused(data, size, [](auto bytes) {
        return open_gif(std::make_unique<MemoryByteSource>(std::move(bytes)));
      }))
    fuzz::check_reader(*reader, AnimatedImageFormat::gif);
  return 0;
}
