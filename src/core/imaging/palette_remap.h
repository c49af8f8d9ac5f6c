// Drawing a picture with the colours of a palette: every pixel takes the
// palette colour nearest to it (exactly, by squared RGB distance), and the
// difference is spread to the pixels not yet drawn (Floyd–Steinberg, rows in
// alternate directions) at a chosen strength.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "core/imaging/alpha.h"

namespace vistrel {

// `rgba`: 8-bit RGBA (alpha ignored); `palette`: 1 to 256 colours;
// `level`: 0 (nearest colour only) to 1 (full error diffusion). Returns one
// palette index per pixel, row by row. Among equally near colours the one
// listed first is taken. Pixels where `holes` (CV_8U of the same size, when
// given) is non-zero are not drawn: they come back as 0, take no error and
// pass none on.
std::vector<std::uint8_t> remap_to_palette(const cv::Mat& rgba, const std::vector<Rgb>& palette, float level,
                                           const cv::Mat& holes = {});

}  // namespace vistrel
