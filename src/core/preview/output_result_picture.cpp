/*
 * Tells a picture's format by its leading bytes, then opens it as an animation reader kept open or
 * as one decoded still. The signature alone picks the route: GIF and WebP go to the animation
 * reader, while everything else, unrecognised content included, goes to a still decoder. When
 * bytes are given, the path serves only to name the file in an error.
 */
#include "core/preview/output_result_picture.h"

#include <cstring>
#include <fstream>

#include <opencv2/imgcodecs.hpp>

#include "core/imaging/image_file.h"
#include "core/imaging/image_read_error.h"

namespace vistrel {
namespace {

// The length test comes first, so memcmp never reads past the data. strlen stops at a zero byte,
// so a magic containing one cannot be passed here.
bool starts_with(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t at = 0) {
  const std::size_t n = std::strlen(magic);
  return size >= at + n && std::memcmp(data + at, magic, n) == 0;
}

std::optional<OutputResultFormat> sniff(const std::uint8_t* d, std::size_t n) {
  if (starts_with(d, n, "GIF87a") || starts_with(d, n, "GIF89a")) return OutputResultFormat::gif;
  // Bytes 4 to 7 of a RIFF file hold its length, so the WEBP tag is looked for at offset 8.
  if (starts_with(d, n, "RIFF") && starts_with(d, n, "WEBP", 8)) return OutputResultFormat::webp;
  if (starts_with(d, n, "\x89PNG\r\n\x1a\n")) return OutputResultFormat::png;
  if (starts_with(d, n, "\xff\xd8\xff")) return OutputResultFormat::jpeg;
  if (starts_with(d, n, "BM")) return OutputResultFormat::bmp;
  if (starts_with(d, n, "II*") || starts_with(d, n, "MM")) {
    // The number 42 follows in the byte order the first two letters name: 42 0 after II, 0 42
    // after MM. "MM" alone proves only two bytes, hence the length test.
    if (n >= 4 && (d[0] == 'I' ? d[2] == 42 && d[3] == 0 : d[2] == 0 && d[3] == 42)) return OutputResultFormat::tiff;
  }
  return std::nullopt;
}

// The pane draws 8 bits per channel; 16-bit PNGs are scaled down.
cv::Mat eight_bit(cv::Mat image) {
  // White stays white: 65535 / 256 rounds to 256, which convertTo saturates to 255.
  if (image.depth() == CV_16U) image.convertTo(image, CV_MAKETYPE(CV_8U, image.channels()), 1.0 / 256.0);
  if (image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3 && image.channels() != 4))
    throw ImageReadError("unsupported pixel layout");
  return image;
}

}  // namespace

std::optional<OutputResultFormat> sniff_output_result_format(const std::vector<std::uint8_t>& bytes) {
  return sniff(bytes.data(), bytes.size());
}

std::optional<OutputResultFormat> sniff_output_result_format(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Twelve bytes reach the end of the WEBP tag, the furthest any test looks. A shorter or
  // unopenable file lowers gcount, so the zero filling is never examined.
  std::uint8_t head[12] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return sniff(head, static_cast<std::size_t>(in.gcount()));
}

std::string output_result_format_name(OutputResultFormat format) {
  switch (format) {
    case OutputResultFormat::gif: return "GIF";
    case OutputResultFormat::webp: return "WEBP";
    case OutputResultFormat::png: return "PNG";
    case OutputResultFormat::jpeg: return "JPEG";
    case OutputResultFormat::bmp: return "BMP";
    case OutputResultFormat::tiff: return "TIFF";
  }
  return {};
}

bool is_animation_format(OutputResultFormat format) {
  return format == OutputResultFormat::gif || format == OutputResultFormat::webp;
}

OpenedOutputResult open_output_result_picture(const std::filesystem::path& path,
                                              std::optional<std::vector<std::uint8_t>> bytes) {
  const auto format = bytes ? sniff_output_result_format(*bytes) : sniff_output_result_format(path);
  OpenedOutputResult opened;
  if (format && is_animation_format(*format)) {
    opened.animation = bytes ? open_animated_image(std::move(*bytes)) : open_animated_image(path);
    if (!opened.animation->is_animated()) {
      // The clone gives the still its own pixels before the reader is destroyed.
      opened.still = opened.animation->seek(0).clone();
      opened.animation.reset();
    }
    return opened;
  }
  if (!bytes) {
    opened.still = read_image_file(path);
    return opened;
  }
  if (bytes->empty()) throw ImageReadError("empty file");
  cv::Mat decoded;
  try {
    decoded = cv::imdecode(*bytes, cv::IMREAD_UNCHANGED);
  } catch (const cv::Exception& e) {
    throw ImageReadError(std::string("cannot decode: ") + e.what());
  }
  // imdecode can also report failure by returning an empty image instead of throwing, so both
  // cases end as ImageReadError.
  if (decoded.empty()) throw ImageReadError("cannot decode " + path.filename().string());
  opened.still = eight_bit(std::move(decoded));
  return opened;
}

}  // namespace vistrel
