// Alpha handling of OpenCV frames.
#pragma once

#include <opencv2/core.hpp>

namespace vistrel {

// True for a 4-channel frame.
bool _cv_image_has_alpha(const cv::Mat& image);

// A BGRA frame composited onto an opaque RGB background (white by default) in
// 32-bit float, truncated to 8 bits; a frame without alpha comes back as it is.
cv::Mat _flatten_cv_alpha_to_bgr(const cv::Mat& image, cv::Scalar background_rgb = cv::Scalar(255, 255, 255));

}  // namespace vistrel
