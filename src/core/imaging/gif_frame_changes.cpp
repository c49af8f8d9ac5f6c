/*
 * Works out which pixels a frame must draw over the picture on screen, then cuts them out for the
 * quantiser. `add` takes frames in display order, compares each with the colours last drawn and
 * the pixels now opaque, records a layout and updates both. A frame that needs a cleared screen
 * rewrites the layout before it, and `finish` may rewrite the last one, so layouts are settled
 * only once `finish` returns them. `gif_frame_pixels` then applies a layout to its frame.
 */
#include "core/imaging/gif_frame_changes.h"

#include <algorithm>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "core/imaging/alpha.h"
#include "core/imaging/colour_count.h"

namespace vistrel {
namespace {

// 255 where `bgra`'s alpha is at most the threshold; empty when no pixel is.
cv::Mat transparent_pixels(const cv::Mat& bgra, int alpha_threshold) {
  cv::Mat alpha, transparent;
  cv::extractChannel(bgra, alpha, 3);
  cv::compare(alpha, alpha_threshold, transparent, cv::CMP_LE);
  return cv::countNonZero(transparent) > 0 ? transparent : cv::Mat();
}

bool any_in_both(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() || b.empty()) return false;
  cv::Mat both;
  cv::bitwise_and(a, b, both);
  return cv::countNonZero(both) > 0;
}

PixelMask mask_of(const cv::Mat& drawn) {
  PixelMask mask(drawn.size());
  for (int y = 0; y < drawn.rows; ++y) {
    const std::uint8_t* row = drawn.ptr<std::uint8_t>(y);
    for (int x = 0; x < drawn.cols; ++x)
      if (row[x]) mask.set(x, y);
  }
  return mask;
}

}  // namespace

// With `opaque_` all zero, a pixel's first visible colour is drawn whatever it is, so the initial
// black in `shown_` is not mistaken for a picture.
GifLayoutBuilder::GifLayoutBuilder(cv::Size canvas, int alpha_threshold, int tolerance)
    : canvas_(canvas),
      alpha_threshold_(alpha_threshold),
      tolerance_(tolerance),
      shown_(canvas, CV_8UC3, cv::Scalar::all(0)),
      opaque_(canvas, CV_8U, cv::Scalar::all(0)),
      settling_(canvas, CV_8U, cv::Scalar::all(0)) {}

GifLayoutBuilder::Target GifLayoutBuilder::target_of(const cv::Mat& bgra) const {
  if (bgra.type() != CV_8UC4 || bgra.size() != canvas_) throw std::invalid_argument("frame is not BGRA of the canvas");
  return {composite_onto_background(bgra, WHITE), transparent_pixels(bgra, alpha_threshold_)};
}

bool GifLayoutBuilder::needs_clear(const Target& target) const { return any_in_both(target.transparent, opaque_); }

// The previous frame is disposed of over the whole canvas: outside the
// rectangle it drew, it draws nothing, so its own showing is unchanged.
void GifLayoutBuilder::clear_after_previous() {
  GifFrameLayout& previous = layouts_.back();
  // No mask means every visible pixel of the rectangle. Widening the rectangle would stretch that
  // meaning to the whole canvas, so the mask is written out first, from the old rectangle less its
  // transparent pixels.
  if (!previous.drawn) {
    cv::Mat drawn(canvas_, CV_8U, cv::Scalar::all(0));
    drawn(previous.rect).setTo(255);
    if (!previous_transparent_.empty()) drawn.setTo(0, previous_transparent_);
    previous.drawn = mask_of(drawn);
  }
  previous.rect = cv::Rect({0, 0}, canvas_);
  previous.disposal = GifDisposal::restore_background;
  opaque_.setTo(0);
}

void GifLayoutBuilder::add(const cv::Mat& bgra) {
  const Target target = target_of(bgra);
  const bool first = layouts_.empty();
  if (!first && needs_clear(target)) clear_after_previous();
  if (first) first_transparent_ = target.transparent.clone();

  cv::Mat drawn(canvas_, CV_8U);
  for (int y = 0; y < canvas_.height; ++y) {
    std::uint8_t* settling = settling_.ptr<std::uint8_t>(y);
    const cv::Vec3b* colour = target.colours.ptr<cv::Vec3b>(y);
    const cv::Vec3b* shown = shown_.ptr<cv::Vec3b>(y);
    const std::uint8_t* on_screen = opaque_.ptr<std::uint8_t>(y);
    const std::uint8_t* transparent = target.transparent.empty() ? nullptr : target.transparent.ptr<std::uint8_t>(y);
    std::uint8_t* out = drawn.ptr<std::uint8_t>(y);
    for (int x = 0; x < canvas_.width; ++x) {
      const int moved = std::max({std::abs(colour[x][0] - shown[x][0]), std::abs(colour[x][1] - shown[x][1]),
                                  std::abs(colour[x][2] - shown[x][2])});
      const bool visible = !transparent || !transparent[x];
      const bool changed = on_screen[x] && moved > tolerance_;
      // A settling pixel ignores the tolerance. With a tolerance of 4 and 100 on screen, 106 is
      // drawn and sets the count to 2; 104 in the next frame is only 2 away but is drawn too, and
      // so is 103 after it. The count is then 0, and 102 is left alone.
      const bool settle = settling[x] > 0 && moved > 0;
      out[x] = visible && (!on_screen[x] || changed || settle) ? 255 : 0;
      if (changed) settling[x] = GIF_SETTLE_FRAMES;
      else if (settling[x]) --settling[x];
    }
  }
  if (first)
    refresh_bands_ = canvas_.area() / GIF_REFRESH_BANDS >= GIF_REFRESH_MIN_BAND_PIXELS &&
                             has_more_colours_than(target.colours, 256, target.transparent)
                         ? GIF_REFRESH_BANDS
                         : 0;
  // `layouts_` does not hold this frame yet, so the second frame gets band 0. Multiplying before
  // dividing leaves no row out: at a height of 100 the bands are rows 0 to 11, 12 to 24 and so on
  // up to 99.
  const int band = static_cast<int>(layouts_.size()) - 1;
  if (band >= 0 && band < refresh_bands_) {
    const int top = canvas_.height * band / refresh_bands_;
    const int bottom = canvas_.height * (band + 1) / refresh_bands_;
    cv::Mat rows = drawn.rowRange(top, bottom);
    if (target.transparent.empty()) rows.setTo(255);
    else rows.setTo(255, target.transparent.rowRange(top, bottom) == 0);
  }

  GifFrameLayout layout;
  // The first frame covers the canvas, so that what a viewer shows before
  // the animation starts never matters.
  layout.rect = first ? cv::Rect({0, 0}, canvas_) : cv::boundingRect(drawn);
  // A frame that draws nothing still needs a rectangle, so it gets one pixel, which the mask or
  // the pixel's own transparency then leaves undrawn.
  if (layout.rect.empty()) layout.rect = cv::Rect(0, 0, 1, 1);
  // Drawn pixels are always visible ones, so equal counts mean equal sets and no mask is needed:
  // in a 10 x 10 rectangle with 30 transparent pixels, that is 70 drawn.
  const int visible_in_rect =
      layout.rect.area() - (target.transparent.empty() ? 0 : cv::countNonZero(target.transparent(layout.rect)));
  if (cv::countNonZero(drawn(layout.rect)) != visible_in_rect) layout.drawn = mask_of(drawn);

  target.colours.copyTo(shown_, drawn);
  opaque_.setTo(255, drawn);
  previous_transparent_ = target.transparent;
  layouts_.push_back(std::move(layout));
}

std::vector<GifFrameLayout> GifLayoutBuilder::finish() {
  // The viewer goes from the last frame back to the first.
  if (layouts_.size() > 1 && any_in_both(first_transparent_, opaque_)) clear_after_previous();
  return std::move(layouts_);
}

cv::Mat change_thumbnail(const cv::Mat& frame) {
  // Every fourth pixel of every fourth row as it is: an average over the
  // pixels around it would smooth noise and grain away and report such
  // frames as still, where every pixel is drawn again.
  cv::Mat thumbnail;
  cv::resize(frame, thumbnail, cv::Size((frame.cols + 3) / 4, (frame.rows + 3) / 4), 0, 0, cv::INTER_NEAREST);
  return thumbnail;
}

double changed_share(const cv::Mat& before, const cv::Mat& after) {
  if (before.size() != after.size() || before.type() != after.type() || after.empty()) return 1.0;
  cv::Mat difference;
  cv::absdiff(before, after, difference);
  // One row per pixel and one column per channel, so that the maximum along a row counts a pixel
  // once: differences of 1, 6 and 2 reduce to 6, above the tolerance of 4.
  const cv::Mat channels = difference.reshape(1, static_cast<int>(difference.total()));
  cv::Mat largest;
  cv::reduce(channels, largest, 1, cv::REDUCE_MAX);
  return static_cast<double>(cv::countNonZero(largest > GIF_CHANGE_TOLERANCE)) / static_cast<double>(after.total());
}

GifFramePixels gif_frame_pixels(const cv::Mat& bgra, const GifFrameLayout& layout, int alpha_threshold) {
  const cv::Mat area = bgra(layout.rect);
  GifFramePixels pixels;
  pixels.colours = composite_onto_background(area, WHITE);
  cv::Mat holes = transparent_pixels(area, alpha_threshold);
  if (layout.drawn) {
    if (holes.empty()) holes = cv::Mat(area.size(), CV_8U, cv::Scalar::all(0));
    for (int y = 0; y < area.rows; ++y) {
      std::uint8_t* row = holes.ptr<std::uint8_t>(y);
      for (int x = 0; x < area.cols; ++x)
        if (!layout.drawn->test(layout.rect.x + x, layout.rect.y + y)) row[x] = 255;
    }
    // Happens when a fully opaque first frame was given a mask for clearing; an empty `holes` is
    // how "none" is reported.
    if (cv::countNonZero(holes) == 0) holes.release();
  }
  pixels.holes = holes;
  return pixels;
}

}  // namespace vistrel
