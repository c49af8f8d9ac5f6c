#include "core/imaging/gif_quantizer.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <memory>

#include <opencv2/imgproc.hpp>

#include "core/imaging/free_with.h"

namespace vistrel {
namespace {


bool has_transparency(const cv::Mat& bgra) {
  cv::Mat alpha;
  cv::extractChannel(bgra, alpha, 3);
  double smallest = 255;
  cv::minMaxLoc(alpha, &smallest);
  return smallest < 255;
}

// `rgba` must stay alive and unchanged while the palette is made and applied.
PaletteFrame quantize_rgba(const cv::Mat& rgba, int max_colors) {
  // Frames are quantised side by side on our own workers; the quantiser's
  // inner OpenMP team would only compete with them for the same cores (and
  // makes its colour sums depend on how the threads happened to run).
  omp_set_num_threads(1);
  std::unique_ptr<liq_attr, FreeWith<liq_attr_destroy>> attr(liq_attr_create());
  if (!attr) throw QuantizeError("quantiser could not be created");
  if (liq_set_max_colors(attr.get(), max_colors) != LIQ_OK) throw QuantizeError("colour count refused");
  std::unique_ptr<liq_image, FreeWith<liq_image_destroy>> image(
      liq_image_create_rgba(attr.get(), rgba.data, rgba.cols, rgba.rows, 0));
  if (!image) throw QuantizeError("image refused by the quantiser");
  liq_result* raw_result = nullptr;
  const liq_error quantized = liq_image_quantize(image.get(), attr.get(), &raw_result);
  std::unique_ptr<liq_result, FreeWith<liq_result_destroy>> result(raw_result);
  if (quantized != LIQ_OK || !result) throw QuantizeError("quantisation failed");
  liq_set_dithering_level(result.get(), 1.0f);

  PaletteFrame frame;
  frame.size = rgba.size();
  frame.indices.resize(rgba.total());
  if (liq_write_remapped_image(result.get(), image.get(), frame.indices.data(), frame.indices.size()) != LIQ_OK)
    throw QuantizeError("remapping failed");
  const liq_palette* palette = liq_get_palette(result.get());
  for (unsigned i = 0; i < palette->count; ++i)
    frame.palette.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
  return frame;
}

std::size_t table_size_for(std::size_t colours) {
  std::size_t size = 2;
  while (size < colours) size *= 2;
  return size;
}

}  // namespace

PaletteFrame _quantize_gif_frame(const cv::Mat& bgra, int colors, int alpha_threshold) {
  if (bgra.empty() || bgra.type() != CV_8UC4) throw QuantizeError("frame is not 8-bit BGRA");
  cv::Mat rgba;
  if (!has_transparency(bgra)) {
    cv::cvtColor(bgra, rgba, cv::COLOR_BGRA2RGBA);
    PaletteFrame frame = quantize_rgba(rgba, std::clamp(colors, 2, 256));
    frame.palette.resize(table_size_for(frame.palette.size()), Rgb{0, 0, 0});
    return frame;
  }
  const cv::Mat on_white = composite_onto_background(bgra, WHITE);
  cv::cvtColor(on_white, rgba, cv::COLOR_BGR2RGBA);
  PaletteFrame frame = quantize_rgba(rgba, std::clamp(colors - 1, 2, 255));
  frame.palette.resize(256, Rgb{0, 0, 0});
  frame.palette[GIF_TRANSPARENT_INDEX] = Rgb{0, 0, 0};
  std::uint8_t* index = frame.indices.data();
  for (int y = 0; y < bgra.rows; ++y) {
    const cv::Vec4b* row = bgra.ptr<cv::Vec4b>(y);
    for (int x = 0; x < bgra.cols; ++x, ++index)
      if (row[x][3] <= alpha_threshold) *index = GIF_TRANSPARENT_INDEX;
  }
  frame.transparent_index = GIF_TRANSPARENT_INDEX;
  return frame;
}

void optimize_gif_palette(PaletteFrame& frame) {
  if (frame.transparent_index) return;
  std::array<bool, 256> used{};
  for (std::uint8_t index : frame.indices) used[index] = true;
  std::array<std::uint8_t, 256> renumber{};
  std::vector<Rgb> palette;
  for (std::size_t i = 0; i < frame.palette.size(); ++i) {
    if (!used[i]) continue;
    renumber[i] = static_cast<std::uint8_t>(palette.size());
    palette.push_back(frame.palette[i]);
  }
  for (std::uint8_t& index : frame.indices) index = renumber[index];
  palette.resize(table_size_for(palette.size()), Rgb{0, 0, 0});
  frame.palette = std::move(palette);
}

}  // namespace vistrel
