// A still image (PNG, JPEG, or anything else) through the still decoder,
// which drives libpng and libjpeg with our own handlers and their longjmp
// error exits. Either it gives an image of a kind the program reads (8 or
// 16 bits; gray, BGR or BGRA) within OpenCV's size limits and no reason,
// or no image and a reason; nothing reaches the console.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/imaging/still_decoder.h"
#include "fuzz_require.h"

namespace {

std::uint32_t big_endian(const std::uint8_t* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return value;
}

// The pixels a PNG's IHDR or a JPEG's first frame header declares; 0 when
// none is found. Large canvases cost seconds under the sanitizers and
// gigabytes of memory: they are skipped, as the image readers' targets do.
std::uint64_t declared_pixels(const std::uint8_t* data, std::size_t size) {
  if (size >= 24 && data[0] == 0x89 && data[1] == 'P') return std::uint64_t{big_endian(data + 16, 4)} * big_endian(data + 20, 4);
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
  for (std::size_t at = 2; at + 9 <= size;) {
    if (data[at] != 0xFF) {  // stray bytes, which the decoder skips too
      ++at;
      continue;
    }
    const std::uint8_t marker = data[at + 1];
    if (marker == 0xFF || marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      ++at;  // fill bytes and markers without a length
      continue;
    }
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return std::uint64_t{big_endian(data + at + 5, 2)} * big_endian(data + at + 7, 2);
    at += 2 + big_endian(data + at + 2, 2);
  }
  return 0;
}

// A WebP, BMP or TIFF goes to OpenCV's own decoders, which are not ours to
// fuzz and set aside whatever their headers ask for (gigabytes): skipped.
bool for_opencv(const std::uint8_t* data, std::size_t size) {
  auto starts = [&](const char* magic, std::size_t n) { return size >= n && std::equal(data, data + n, magic); };
  return (size >= 12 && starts("RIFF", 4) && std::equal(data + 8, data + 12, "WEBP")) || starts("BM", 2) ||
         starts("II\x2A\0", 4) || starts("MM\0\x2A", 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (declared_pixels(data, size) > 1024 * 1024 || for_opencv(data, size)) return 0;
  const vistrel::DecodedStill decoded = vistrel::decode_still(std::vector<std::uint8_t>(data, data + size));
  if (decoded.image.empty()) {
    FUZZ_REQUIRE(!decoded.error.empty());
    return 0;
  }
  FUZZ_REQUIRE(decoded.error.empty());
  const int depth = decoded.image.depth(), channels = decoded.image.channels();
  FUZZ_REQUIRE(depth == CV_8U || depth == CV_16U);
  FUZZ_REQUIRE(channels >= 1 && channels <= 4);
  FUZZ_REQUIRE(decoded.image.cols <= (1 << 20) && decoded.image.rows <= (1 << 20));
  return 0;
}
