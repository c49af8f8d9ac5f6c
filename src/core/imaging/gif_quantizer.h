// Turning one BGRA frame into a GIF palette image: an adaptive palette made
// for the frame (from a sample of its pixels when it has very many colours)
// and Floyd–Steinberg dithering at half strength (libimagequant), with index
// 255 reserved for the transparent pixels of frames that have any.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>

#include "core/imaging/alpha.h"

namespace vistrel {

inline constexpr int GIF_TRANSPARENT_INDEX = 255;

struct PaletteFrame {
  cv::Size size;
  std::vector<std::uint8_t> indices;  // row-major, one per pixel
  std::vector<Rgb> palette;           // a power of two from 2 to 256 entries
  std::optional<int> transparent_index;
};

class QuantizeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A frame whose smallest alpha is below 255 is composited over white and gets
// at most colors - 1 (2..255) real colours; its pixels with alpha at most
// `alpha_threshold` take the transparent index 255 (entry 255 black). Other
// frames get at most `colors` (2..256). Throws QuantizeError when the
// quantiser fails.
PaletteFrame _quantize_gif_frame(const cv::Mat& bgra, int colors, int alpha_threshold);

// Drops the palette entries no pixel uses and shrinks the table to the
// smallest power of two that holds the rest, renumbering the pixels. A frame
// with a transparent index keeps its 256-entry table, with index 255 in place.
void optimize_gif_palette(PaletteFrame& frame);
// The same for any frame; a transparent index moves with its entry.
void compact_gif_palette(PaletteFrame& frame);

// A frame drawn over the frames before it (see gif_frame_changes.h): the
// BGR pixels of its rectangle, and `holes` (CV_8U, 255 where the pixel is
// left transparent; empty when there is none). The drawn pixels get at most
// `colors` (2..256) colours with one entry kept for the holes when there
// are any; the palette is made from the drawn pixels and compacted. Throws
// QuantizeError when the quantiser fails.
PaletteFrame quantize_gif_changes(const cv::Mat& bgr, const cv::Mat& holes, int colors);

}  // namespace vistrel
