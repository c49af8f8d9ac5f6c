// Opening an animated image by its content: GIF and WebP are told apart by
// their magic, whatever the name, and anything else is refused. The readers
// themselves have targets of their own; this one covers the choice between them.
#include <cstdint>
#include <cstring>

#include "animated_image_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vistrel;
  const auto reader =
      fuzz::open_unless_refused(data, size, [](auto bytes) { return open_animated_image(std::move(bytes)); });
  if (!reader) return 0;
  const bool gif = size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
  const bool webp = size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
  FUZZ_REQUIRE(gif || webp);
  fuzz::check_reader(*reader, gif ? AnimatedImageFormat::gif : AnimatedImageFormat::webp);
  return 0;
}
