// Showing a picture on a canvas: the size and place it is drawn at (fitted,
// never enlarged, centred) and the checkerboard its transparent parts are
// shown over. The output result pane and the crop dialog draw this way.
#pragma once

#include <opencv2/core.hpp>

namespace vistrel {

struct PicturePlacement {
  cv::Size size;    // the drawn picture
  cv::Point offset; // its top left corner in the canvas
};

// Scaled by the smallest of the two ratios and 1 (never enlarged), each side
// cut to a whole number and at least 1; centred with whole-number halves
// rounded down. Sides of 0 count as 1.
PicturePlacement fit_picture(cv::Size canvas, cv::Size picture);

// Opaque BGRA squares of `square` px from the top left: light (232) where
// column plus row is even, darker (188) where it is odd; partial squares at
// the right and bottom are cut.
cv::Mat build_checkerboard(cv::Size size, int square);

// The picture (8-bit gray, BGR or BGRA) resampled with Lanczos to
// `display_size` and laid over the checkerboard: opaque BGRA, ready to show.
cv::Mat compose_over_checkerboard(const cv::Mat& picture, cv::Size display_size, int square);

}  // namespace vistrel
