// Still image files through OpenCV's decoders. The bytes are read by us so
// that any path the file system accepts works, whatever the platform's
// narrow encoding.
#include "core/imaging/image_file.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdint>

#include "core/imaging/byte_source.h"

namespace vistrel {

cv::Mat read_image_file(const std::filesystem::path& path) {
  FileByteSource source(path);
  const std::vector<std::uint8_t> bytes = read_all(source);
  if (bytes.empty()) throw ImageReadError("empty file " + path.filename().string());
  cv::Mat image;
  try {
    image = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
  } catch (const cv::Exception& e) {
    throw ImageReadError("cannot decode " + path.filename().string() + ": " + e.what());
  }
  if (image.empty()) throw ImageReadError("cannot decode " + path.filename().string());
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
