#include "core/imaging/gif_quantizer.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include <opencv2/imgproc.hpp>

#include "core/imaging/colour_count.h"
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
// Frames of fewer colours are measured whole at speed 5: half the palette
// refinement rounds of the default 4, which keeps the error-diffusion map
// their gradients need (speed 6 drops it, and a 300-frame test pattern
// fitted for X fell from SSIM 0.992 to 0.963), for a tenth less time per
// GIF and the same likeness (0.9919 against 0.9918 at 4).
constexpr int WHOLE_FRAME_PALETTE_SPEED = 5;

// How a kind of frame is quantised.
struct SampledStyle {
  int speed;                   // the quantiser's on frames of many colours (its default is 4)
  float dithering;             // our error diffusion's strength on those frames
  float few_colour_dithering;  // the quantiser's, on frames of fewer colours
  int fixed_colour_share;      // on those frames, colours of 1 / this of the pixels are kept exact (0: none)
};
// Frames that are pictures of their own: at speed 7 the slower settings buy
// no likeness worth their time (at 1152 x 648 a palette at 4 takes about
// twice as long for an SSIM 0.002 higher). Half-strength error diffusion: on photographs and noise
// full strength scatters error that costs LZW bytes and likeness alike.
// Frames of fewer colours keep the quantiser's full strength, which their
// gradients need: at half strength they come out smaller, the fitting then
// keeps a larger scale at fewer colours, and the kept file looks worse.
constexpr SampledStyle STANDALONE_FRAME_STYLE{7, 0.5f, 1.0f, 0};
// Frames drawn over the ones before them: no error diffusion, on frames of
// any number of colours. What they draw stays on screen beside pixels drawn
// by other frames with other palettes, where diffused error shows as grain
// that belongs to no frame, and a still area keeps its grain for the whole
// clip. On a small busy element over a still detailed picture (1280 x 720,
// 240 frames) diffusion at half strength gave SSIM 0.818, none 0.842 in a
// file 1 % smaller; on a test pattern (480 x 270, 300 frames) none gave
// 0.837 against 0.824 at full strength. Speed 5 for a slightly better
// palette (0.843 against 0.842 at 7, for little time: these frames are
// mostly small). On frames of fewer colours, every colour that covers at
// least 1/200 of the drawn pixels goes into the palette exactly (up to a
// quarter of it): a flat area uncovered by something moving is then drawn
// in its own colour, not in whatever each frame's palette comes closest
// with, which left the mover's path visible (test pattern: SSIM 0.863
// against 0.837; the screen recording unchanged).
constexpr SampledStyle CHANGES_STYLE{5, 0.0f, 0.0f, 200};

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

// The quantiser's palette: its colours, and the entry it made for the
// fully transparent pixels of a picture with holes.
struct LiqColours {
  std::vector<Rgb> colours;
  std::optional<int> transparent;
};

LiqColours colours_of(liq_result* result) {
  const liq_palette* palette = liq_get_palette(result);
  LiqColours out;
  for (unsigned i = 0; i < palette->count; ++i) {
    if (palette->entries[i].a == 0 && !out.transparent) out.transparent = static_cast<int>(i);
    out.colours.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
  }
  return out;
}

int nearest_other(const std::vector<Rgb>& palette, int excluded, const std::uint8_t* rgba) {
  int best = excluded == 0 ? 1 : 0;
  int best_distance = -1;
  for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
    if (i == excluded) continue;
    const int dr = palette[static_cast<std::size_t>(i)].red - rgba[0];
    const int dg = palette[static_cast<std::size_t>(i)].green - rgba[1];
    const int db = palette[static_cast<std::size_t>(i)].blue - rgba[2];
    const int d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

// Puts the colours of at least 1 / `share` of `rgba`'s visible pixels into
// the palette the quantiser will make, the most common first, at most
// `limit` of them.
void fix_common_colours(liq_image* image, const cv::Mat& rgba, int share, int limit) {
  std::unordered_map<std::uint32_t, int> counts;
  int visible = 0;
  for (int y = 0; y < rgba.rows; ++y) {
    const auto* row = rgba.ptr<std::uint32_t>(y);
    for (int x = 0; x < rgba.cols; ++x) {
      std::uint8_t alpha;
      std::memcpy(&alpha, reinterpret_cast<const std::uint8_t*>(row + x) + 3, 1);
      if (alpha == 0) continue;
      ++counts[row[x]];
      ++visible;
    }
  }
  const int least = std::max(16, visible / share);
  std::vector<std::pair<int, std::uint32_t>> common;
  for (const auto& [colour, count] : counts)
    if (count >= least) common.emplace_back(count, colour);
  std::sort(common.begin(), common.end(), std::greater<>());
  if (common.size() > static_cast<std::size_t>(limit)) common.resize(static_cast<std::size_t>(limit));
  for (const auto& entry : common) {
    std::uint8_t c[4];
    std::memcpy(c, &entry.second, 4);
    if (liq_image_add_fixed_color(image, liq_color{c[0], c[1], c[2], c[3]}) != LIQ_OK)
      throw QuantizeError("fixed colour refused");
  }
}

// Quantises `rgba`. With `holes` (CV_8U, 255 where the frame leaves the
// pixel transparent, those pixels given alpha 0), the palette holds one
// transparent entry among `max_colors`, every hole takes it, and no drawn
// pixel does.
PaletteFrame quantize_rgba(const cv::Mat& rgba, int max_colors, const SampledStyle& style, const cv::Mat& holes = {}) {
  // Frames are quantised side by side on our own workers; the quantiser's
  // inner OpenMP team would only compete with them for the same cores (and
  // makes its colour sums depend on how the threads happened to run).
  omp_set_num_threads(1);
  std::unique_ptr<liq_attr, FreeWith<liq_attr_destroy>> attr(liq_attr_create());
  if (!attr) throw QuantizeError("quantiser could not be created");
  if (liq_set_max_colors(attr.get(), max_colors) != LIQ_OK) throw QuantizeError("colour count refused");
  PaletteFrame frame;
  frame.size = rgba.size();
  LiqColours colours;
  if (has_more_colours_than(rgba, SAMPLED_PALETTE_MIN_COLOURS - 1)) {
    // The palette from a sample, and our own remapping: the quantiser's
    // remapping of a picture it did not measure itself costs as much as
    // making the palette, and ours gives the same or a better likeness.
    if (liq_set_speed(attr.get(), style.speed) != LIQ_OK) throw QuantizeError("speed refused");
    cv::Mat sample;
    cv::resize(rgba, sample, cv::Size((rgba.cols + 1) / 2, (rgba.rows + 1) / 2), 0, 0, cv::INTER_NEAREST);
    const LiqImage sample_image = liq_image_of(attr.get(), sample);
    const LiqResult result = palette_for(attr.get(), sample_image.get());
    colours = colours_of(result.get());
    if (holes.empty()) {
      frame.palette = std::move(colours.colours);
      frame.indices = remap_to_palette(rgba, frame.palette, style.dithering);
      return frame;
    }
    // Drawn pixels choose among the visible colours only; the transparent
    // entry goes last.
    std::vector<Rgb> visible = colours.colours;
    if (colours.transparent) visible.erase(visible.begin() + *colours.transparent);
    if (visible.empty()) visible.push_back(Rgb{0, 0, 0});
    frame.indices = remap_to_palette(rgba, visible, style.dithering, holes);
    const auto transparent = static_cast<std::uint8_t>(visible.size());
    for (std::size_t i = 0; i < frame.indices.size(); ++i)
      if (holes.data[i]) frame.indices[i] = transparent;
    frame.palette = std::move(visible);
    frame.palette.push_back(Rgb{0, 0, 0});
    frame.transparent_index = transparent;
    return frame;
  }
  if (liq_set_speed(attr.get(), WHOLE_FRAME_PALETTE_SPEED) != LIQ_OK) throw QuantizeError("speed refused");
  const LiqImage image = liq_image_of(attr.get(), rgba);
  if (style.fixed_colour_share > 0) fix_common_colours(image.get(), rgba, style.fixed_colour_share, max_colors / 4);
  const LiqResult result = palette_for(attr.get(), image.get());
  liq_set_dithering_level(result.get(), style.few_colour_dithering);
  frame.indices.resize(rgba.total());
  if (liq_write_remapped_image(result.get(), image.get(), frame.indices.data(), frame.indices.size()) != LIQ_OK)
    throw QuantizeError("remapping failed");
  colours = colours_of(result.get());
  frame.palette = std::move(colours.colours);
  if (holes.empty()) return frame;
  int transparent = colours.transparent.value_or(-1);
  if (transparent < 0) {
    if (frame.palette.size() >= 256) throw QuantizeError("no palette entry left for transparency");
    transparent = static_cast<int>(frame.palette.size());
    frame.palette.push_back(Rgb{0, 0, 0});
  }
  for (std::size_t i = 0; i < frame.indices.size(); ++i) {
    if (holes.data[i]) frame.indices[i] = static_cast<std::uint8_t>(transparent);
    else if (frame.indices[i] == transparent && frame.palette.size() > 1)
      frame.indices[i] = static_cast<std::uint8_t>(nearest_other(frame.palette, transparent, rgba.data + 4 * i));
  }
  frame.transparent_index = transparent;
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
    PaletteFrame frame = quantize_rgba(rgba, std::clamp(colors, 2, 256), STANDALONE_FRAME_STYLE);
    frame.palette.resize(table_size_for(frame.palette.size()), Rgb{0, 0, 0});
    return frame;
  }
  const cv::Mat on_white = composite_onto_background(bgra, WHITE);
  cv::cvtColor(on_white, rgba, cv::COLOR_BGR2RGBA);
  PaletteFrame frame = quantize_rgba(rgba, std::clamp(colors - 1, 2, 255), STANDALONE_FRAME_STYLE);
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

PaletteFrame quantize_gif_changes(const cv::Mat& bgr, const cv::Mat& holes, int colors) {
  if (bgr.empty() || bgr.type() != CV_8UC3) throw QuantizeError("frame is not 8-bit BGR");
  if (!holes.empty() && (holes.type() != CV_8U || holes.size() != bgr.size() || !holes.isContinuous()))
    throw QuantizeError("holes do not match the frame");
  cv::Mat rgba;
  cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
  if (!holes.empty()) rgba.setTo(cv::Scalar::all(0), holes);
  PaletteFrame frame = quantize_rgba(rgba, std::clamp(colors, 2, 256), CHANGES_STYLE, holes);
  compact_gif_palette(frame);
  return frame;
}

void compact_gif_palette(PaletteFrame& frame) {
  std::array<bool, 256> used{};
  for (std::uint8_t index : frame.indices) used[index] = true;
  std::array<std::uint8_t, 256> renumber{};
  std::vector<Rgb> palette;
  std::optional<int> transparent;
  for (std::size_t i = 0; i < frame.palette.size(); ++i) {
    if (!used[i]) continue;
    renumber[i] = static_cast<std::uint8_t>(palette.size());
    if (frame.transparent_index == static_cast<int>(i)) transparent = static_cast<int>(palette.size());
    palette.push_back(frame.palette[i]);
  }
  for (std::uint8_t& index : frame.indices) index = renumber[index];
  palette.resize(table_size_for(palette.size()), Rgb{0, 0, 0});
  frame.palette = std::move(palette);
  frame.transparent_index = transparent;
}

void optimize_gif_palette(PaletteFrame& frame) {
  if (!frame.transparent_index) compact_gif_palette(frame);
}

}  // namespace vistrel
