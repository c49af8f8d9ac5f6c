#include "core/imaging/gif_quantizer.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <memory>

#include <opencv2/imgproc.hpp>

#include "core/imaging/free_with.h"
#include "core/imaging/palette_remap.h"

namespace vistrel {
namespace {


bool has_transparency(const cv::Mat& bgra) {
  cv::Mat alpha;
  cv::extractChannel(bgra, alpha, 3);
  double smallest = 255;
  cv::minMaxLoc(alpha, &smallest);
  return smallest < 255;
}

// A frame of this many distinct colours or more takes its palette from a
// sample of its pixels (every other pixel of every other row). Photographs
// and noise reach hundreds of thousands, and the quantiser's time grows
// with them while the palette it finds from a quarter of the pixels is as
// good (measured by SSIM against the frame); drawn pictures and gradients
// stay far below, and their thin features need every pixel.
constexpr std::size_t SAMPLED_PALETTE_MIN_COLOURS = std::size_t{1} << 16;
// The quantiser's speed for those palettes (its default is 4): on such
// frames the slower settings buy no likeness worth their time (at 1152 x 648
// a palette at 4 takes about twice as long for an SSIM 0.002 higher).
constexpr int SAMPLED_PALETTE_SPEED = 7;
// Frames of fewer colours are measured whole at speed 5: half the palette
// refinement rounds of the default 4, which keeps the error-diffusion map
// their gradients need (speed 6 drops it, and a 300-frame test pattern
// fitted for X fell from SSIM 0.992 to 0.963), for a tenth less time per
// GIF and the same likeness (0.9919 against 0.9918 at 4).
constexpr int WHOLE_FRAME_PALETTE_SPEED = 5;

// Those frames are drawn with half-strength error diffusion: on photographs
// and noise full strength scatters error that costs LZW bytes and likeness
// alike. Frames of fewer colours keep the quantiser's full strength, which
// their gradients need: at half strength they come out smaller, the fitting
// then keeps a larger scale at fewer colours, and the kept file looks worse.
constexpr float SAMPLED_DITHERING_LEVEL = 0.5f;
constexpr float FULL_DITHERING_LEVEL = 1.0f;

bool has_many_colours(const cv::Mat& rgba) {
  thread_local std::vector<std::uint64_t> seen(std::size_t{1} << 18);  // one bit per 24-bit colour
  std::vector<std::uint32_t> set_words;
  std::size_t distinct = 0;
  bool many = false;
  for (int y = 0; y < rgba.rows && !many; ++y) {
    const std::uint8_t* p = rgba.ptr<std::uint8_t>(y);
    for (int x = 0; x < rgba.cols; ++x, p += 4) {
      const std::uint32_t colour = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
      std::uint64_t& word = seen[colour >> 6];
      const std::uint64_t bit = std::uint64_t{1} << (colour & 63);
      if (word & bit) continue;
      if (word == 0) set_words.push_back(colour >> 6);
      word |= bit;
      if (++distinct >= SAMPLED_PALETTE_MIN_COLOURS) {
        many = true;
        break;
      }
    }
  }
  for (std::uint32_t w : set_words) seen[w] = 0;
  return many;
}

using LiqImage = std::unique_ptr<liq_image, FreeWith<liq_image_destroy>>;
using LiqResult = std::unique_ptr<liq_result, FreeWith<liq_result_destroy>>;

// `rgba` must stay alive and unchanged while the image is used.
LiqImage liq_image_of(liq_attr* attr, const cv::Mat& rgba) {
  LiqImage image(liq_image_create_rgba(attr, rgba.data, rgba.cols, rgba.rows, 0));
  if (!image) throw QuantizeError("image refused by the quantiser");
  return image;
}

LiqResult palette_for(liq_attr* attr, liq_image* image) {
  liq_result* raw_result = nullptr;
  const liq_error quantized = liq_image_quantize(image, attr, &raw_result);
  LiqResult result(raw_result);
  if (quantized != LIQ_OK || !result) throw QuantizeError("quantisation failed");
  return result;
}

std::vector<Rgb> colours_of(liq_result* result) {
  const liq_palette* palette = liq_get_palette(result);
  std::vector<Rgb> colours;
  for (unsigned i = 0; i < palette->count; ++i)
    colours.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
  return colours;
}

PaletteFrame quantize_rgba(const cv::Mat& rgba, int max_colors) {
  // Frames are quantised side by side on our own workers; the quantiser's
  // inner OpenMP team would only compete with them for the same cores (and
  // makes its colour sums depend on how the threads happened to run).
  omp_set_num_threads(1);
  std::unique_ptr<liq_attr, FreeWith<liq_attr_destroy>> attr(liq_attr_create());
  if (!attr) throw QuantizeError("quantiser could not be created");
  if (liq_set_max_colors(attr.get(), max_colors) != LIQ_OK) throw QuantizeError("colour count refused");
  PaletteFrame frame;
  frame.size = rgba.size();
  if (has_many_colours(rgba)) {
    // The palette from a sample, and our own remapping: the quantiser's
    // remapping of a picture it did not measure itself costs as much as
    // making the palette, and ours gives the same or a better likeness.
    if (liq_set_speed(attr.get(), SAMPLED_PALETTE_SPEED) != LIQ_OK) throw QuantizeError("speed refused");
    cv::Mat sample;
    cv::resize(rgba, sample, cv::Size((rgba.cols + 1) / 2, (rgba.rows + 1) / 2), 0, 0, cv::INTER_NEAREST);
    const LiqImage sample_image = liq_image_of(attr.get(), sample);
    const LiqResult result = palette_for(attr.get(), sample_image.get());
    frame.palette = colours_of(result.get());
    frame.indices = remap_to_palette(rgba, frame.palette, SAMPLED_DITHERING_LEVEL);
    return frame;
  }
  if (liq_set_speed(attr.get(), WHOLE_FRAME_PALETTE_SPEED) != LIQ_OK) throw QuantizeError("speed refused");
  const LiqImage image = liq_image_of(attr.get(), rgba);
  const LiqResult result = palette_for(attr.get(), image.get());
  liq_set_dithering_level(result.get(), FULL_DITHERING_LEVEL);
  frame.indices.resize(rgba.total());
  if (liq_write_remapped_image(result.get(), image.get(), frame.indices.data(), frame.indices.size()) != LIQ_OK)
    throw QuantizeError("remapping failed");
  frame.palette = colours_of(result.get());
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
