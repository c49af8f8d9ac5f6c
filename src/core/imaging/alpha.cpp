#include "core/imaging/alpha.h"

#include <algorithm>

namespace vistrel {

bool _cv_image_has_alpha(const cv::Mat& image) { return !image.empty() && image.channels() == 4; }

cv::Mat _flatten_cv_alpha_to_bgr(const cv::Mat& image, cv::Scalar background_rgb) {
  if (!_cv_image_has_alpha(image)) return image;
  CV_Assert(image.depth() == CV_8U);
  // Background given as RGB; frames are BGR.
  const float background[3] = {static_cast<float>(background_rgb[2]), static_cast<float>(background_rgb[1]),
                               static_cast<float>(background_rgb[0])};
  cv::Mat out(image.rows, image.cols, CV_8UC3);
  for (int y = 0; y < image.rows; ++y) {
    const auto* src = image.ptr<cv::Vec4b>(y);
    auto* dst = out.ptr<cv::Vec3b>(y);
    for (int x = 0; x < image.cols; ++x) {
      const float a = src[x][3] / 255.0f;
      for (int c = 0; c < 3; ++c) {
        const float value = src[x][c] * a + background[c] * (1.0f - a);
        dst[x][c] = static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f));
      }
    }
  }
  return out;
}

}  // namespace vistrel
