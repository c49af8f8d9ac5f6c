#include "core/encoding/still_encoding.h"

#include <opencv2/imgcodecs.hpp>

#include "core/imaging/alpha.h"
#include "core/text/strings.h"

namespace vistrel {

std::pair<bool, std::vector<unsigned char>> imencode_with_settings(std::string_view codec, const cv::Mat& image,
                                                                  const ProcessingSettings& settings,
                                                                  bool is_animation_output) {
  std::string extension = ascii_lower(codec);
  extension.erase(0, extension.find_first_not_of('.'));
  std::vector<unsigned char> bytes;
  bool ok = false;
  if (extension == "jpg" || extension == "jpeg") {
    const cv::Mat opaque = _flatten_cv_alpha_to_bgr(image);
    ok = cv::imencode(".jpg", opaque, bytes, {cv::IMWRITE_JPEG_QUALITY, settings.jpg_quality});
  } else if (extension == "png") {
    std::vector<int> params;
    if (!is_animation_output && settings.output_format == OutputFormat::png)
      params = {cv::IMWRITE_PNG_COMPRESSION, settings.png_compression};
    ok = cv::imencode(".png", image, bytes, params);
  } else {
    ok = cv::imencode("." + extension, image, bytes);
  }
  return {ok, std::move(bytes)};
}

}  // namespace vistrel
