// Separable Lanczos (a = 3) resampling of 8-bit gray, BGR and BGRA images.
//
// When shrinking, the filter is widened by the scale factor so that it
// averages every source pixel it covers (antialiasing). Coefficients are
// computed once per axis and applied in 22-bit fixed point, horizontally
// first, through an 8-bit intermediate image; this is the arithmetic of the
// common image libraries, so results match theirs to the bit, which the
// perceptual hash depends on. BGRA is resampled with premultiplied alpha so
// that transparent pixels do not bleed their colour into visible ones.
#pragma once

#include <opencv2/core.hpp>

namespace vistrel {

// Throws std::invalid_argument for an empty image, another pixel type, or a
// target size below 1 x 1. The same size gives a copy.
cv::Mat resize_lanczos(const cv::Mat& image, cv::Size size);

}  // namespace vistrel
