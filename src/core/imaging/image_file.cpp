// Still image files through our still decoder (libpng, libjpeg; OpenCV for
// other formats). The bytes are read by us so that any path the file system
// accepts works, whatever the platform's narrow encoding.
#include "core/imaging/image_file.h"

#include <algorithm>
#include <cstdint>

#include "core/imaging/byte_source.h"
#include "core/imaging/still_decoder.h"

namespace vistrel {
namespace {

// True unless the bytes are a PNG that ends before its closing IEND chunk.
// Such a file is refused here, in plainer words than the decoder's ("PNG
// input buffer is incomplete").
bool png_is_whole(const std::vector<std::uint8_t>& bytes) {
  static constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < sizeof SIGNATURE || !std::equal(SIGNATURE, SIGNATURE + sizeof SIGNATURE, bytes.begin()))
    return true;
  // Each chunk: a 4-byte length, a 4-byte type, the data and a 4-byte CRC.
  std::uint64_t at = sizeof SIGNATURE;
  while (at + 8 <= bytes.size()) {
    const std::uint64_t length = (std::uint64_t{bytes[at]} << 24) | (std::uint64_t{bytes[at + 1]} << 16) |
                                 (std::uint64_t{bytes[at + 2]} << 8) | bytes[at + 3];
    const std::uint64_t next = at + 12 + length;
    if (next > bytes.size()) return false;
    const auto type = bytes.begin() + static_cast<std::ptrdiff_t>(at + 4);
    if (std::equal(type, type + 4, "IEND")) return true;
    at = next;
  }
  return false;
}

}  // namespace

cv::Mat read_image_file(const std::filesystem::path& path) {
  FileByteSource source(path);
  const std::vector<std::uint8_t> bytes = read_all(source);
  if (bytes.empty()) throw ImageReadError("empty file " + path.filename().string());
  if (!png_is_whole(bytes))
    throw ImageReadError(path.filename().string() + " is cut short: the file ends before the image does");
  DecodedStill decoded = decode_still(bytes);
  if (decoded.image.empty()) throw ImageReadError("cannot decode " + path.filename().string() + ": " + decoded.error);
  cv::Mat image = std::move(decoded.image);
  if (image.depth() == CV_16U) {
    cv::Mat high(image.size(), CV_MAKETYPE(CV_8U, image.channels()));
    for (int y = 0; y < image.rows; ++y) {
      const auto* in = image.ptr<std::uint16_t>(y);
      auto* out = high.ptr<std::uint8_t>(y);
      for (int i = 0; i < image.cols * image.channels(); ++i) out[i] = static_cast<std::uint8_t>(in[i] >> 8);
    }
    image = high;
  }
  if (image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3 && image.channels() != 4))
    throw ImageReadError("unsupported pixel layout in " + path.filename().string());
  return image;
}

}  // namespace vistrel
