// Fitting an output picture into the output result pane: the size and place
// it is drawn at, and the checkerboard its transparent parts are shown over.
#pragma once

#include <opencv2/core.hpp>

namespace vistrel {

struct OutputResultPlacement {
  cv::Size size;    // the drawn picture
  cv::Point offset; // its top left corner in the canvas
};

// Scaled by the smallest of the two ratios and 1 (never enlarged), each side
// cut to a whole number and at least 1; centred with whole-number halves
// rounded down. Sides of 0 count as 1.
OutputResultPlacement fit_output_result(cv::Size canvas, cv::Size picture);

inline constexpr int CHECKERBOARD_SQUARE = 12;
// Opaque BGRA squares of 12 px from the top left: light (232) where column
// plus row is even, darker (188) where it is odd.
cv::Mat _build_checkerboard_image(cv::Size size);

// The picture (8-bit gray, BGR or BGRA) resampled with Lanczos to
// `placement.size` and laid over the checkerboard: opaque BGRA, ready to show.
cv::Mat compose_output_result_display(const cv::Mat& picture, cv::Size display_size);

}  // namespace vistrel
