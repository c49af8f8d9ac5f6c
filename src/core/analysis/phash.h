// The standard 64-bit DCT perceptual hash: BT.601 luma, a 32 x 32 Lanczos
// thumbnail, an unnormalised type-II DCT over columns then rows, and one bit
// per coefficient of the 8 x 8 low-frequency block (DC included) that is
// strictly above the block's median. Bit 63 is the top-left coefficient and
// bits follow row by row, so the hexadecimal form reads like other tools'.
#pragma once

#include <bit>
#include <cstdint>

#include <opencv2/core.hpp>

namespace vistrel {

using PerceptualHash = std::uint64_t;

// Hash of an 8-bit BGR image (an 8-bit gray image is taken as its luma).
// Throws std::invalid_argument for anything else.
PerceptualHash compute_phash(const cv::Mat& image);

inline int hamming_distance(PerceptualHash a, PerceptualHash b) { return std::popcount(a ^ b); }

}  // namespace vistrel
