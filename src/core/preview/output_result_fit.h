// Fitting an output picture into the output result pane: the pane draws the
// way every picture of the window is drawn (core/imaging/picture_fit.h), over
// squares of its own size.
#pragma once

#include <opencv2/core.hpp>

#include "core/imaging/picture_fit.h"

namespace vistrel {

using OutputResultPlacement = PicturePlacement;

inline OutputResultPlacement fit_output_result(cv::Size canvas, cv::Size picture) {
  return fit_picture(canvas, picture);
}

inline constexpr int CHECKERBOARD_SQUARE = 12;
inline cv::Mat _build_checkerboard_image(cv::Size size) { return build_checkerboard(size, CHECKERBOARD_SQUARE); }

// The picture (8-bit gray, BGR or BGRA) resampled with Lanczos to
// `display_size` and laid over the checkerboard: opaque BGRA, ready to show.
inline cv::Mat compose_output_result_display(const cv::Mat& picture, cv::Size display_size) {
  return compose_over_checkerboard(picture, display_size, CHECKERBOARD_SQUARE);
}

}  // namespace vistrel
