/*
 * Finds a picture's pixel size as cheaply as it can: the PNG header is tried first, then the JPEG
 * markers, and the whole file is decoded only when neither gives a size. Both parsers share one
 * stream and rewind it themselves. An empty result from either means undecided, not failed, and
 * passes the file on to the next attempt.
 */
#include "core/imaging/image_header.h"

#include <array>
#include <cstdint>
#include <fstream>

#include "core/imaging/still_decoder.h"
#include "core/platform/file_bytes.h"

namespace vistrel {
namespace {

std::uint32_t big_endian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return value;
}

std::optional<cv::Size> png_size(std::ifstream& in) {
  // 24 bytes reach just past the height: signature (8), chunk length (4), chunk type (4), width
  // (4), height (4).
  std::array<unsigned char, 24> header{};
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
  static constexpr unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(std::begin(SIGNATURE), std::end(SIGNATURE), header.begin())) return std::nullopt;
  if (std::string_view(reinterpret_cast<const char*>(header.data() + 12), 4) != "IHDR") return std::nullopt;
  const auto width = big_endian(header.data() + 16, 4);
  const auto height = big_endian(header.data() + 20, 4);
  // cv::Size holds ints, so a larger value would not survive the casts below.
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
  return cv::Size(static_cast<int>(width), static_cast<int>(height));
}

// Walks the JPEG markers up to the first start-of-frame.
std::optional<cv::Size> jpeg_size(std::ifstream& in) {
  in.seekg(0);
  unsigned char soi[2];
  if (!in.read(reinterpret_cast<char*>(soi), 2) || soi[0] != 0xFF || soi[1] != 0xD8) return std::nullopt;
  for (int markers = 0; markers < 10000; ++markers) {
    int byte = in.get();
    while (byte == 0xFF) byte = in.get();  // fill bytes
    if (byte == EOF) return std::nullopt;
    const int marker = byte;
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
    unsigned char length_bytes[2];
    if (!in.read(reinterpret_cast<char*>(length_bytes), 2)) return std::nullopt;
    // The length counts its own two bytes: below 2 is invalid, and 16 leaves 14 to skip.
    const auto length = big_endian(length_bytes, 2);
    if (length < 2) return std::nullopt;
    // C4, C8 and CC lie within the range but do not start a frame, so their segments are skipped
    // like others.
    const bool start_of_frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (start_of_frame) {
      unsigned char frame[5];
      if (!in.read(reinterpret_cast<char*>(frame), 5)) return std::nullopt;
      const auto height = big_endian(frame + 1, 2);
      const auto width = big_endian(frame + 3, 2);
      if (width == 0 || height == 0) return std::nullopt;
      return cv::Size(static_cast<int>(width), static_cast<int>(height));
    }
    in.seekg(length - 2, std::ios::cur);
  }
  return std::nullopt;
}

}  // namespace

std::optional<cv::Size> read_image_size(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  if (auto size = png_size(in)) return size;
  // A file shorter than 24 bytes leaves the fail bit set, and the seek in jpeg_size would then
  // fail too.
  in.clear();
  if (auto size = jpeg_size(in)) return size;
  const auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  const cv::Mat decoded = decode_still(*bytes).image;
  if (decoded.empty()) return std::nullopt;
  return decoded.size();
}

}  // namespace vistrel
