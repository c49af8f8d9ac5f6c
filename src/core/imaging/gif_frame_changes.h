// What each frame of a GIF must draw when it is drawn over the frames before
// it: only the pixels whose colour differs visibly from what the viewer
// already shows, inside the rectangle around them; every other pixel of the
// rectangle is transparent and the screen keeps what it had. A pixel that
// must turn transparent needs the screen cleared first: the frame before it
// is then disposed of ("restore to background") over the whole canvas, and
// the frame draws everything it shows.
//
// The comparison is with the colour last drawn at each pixel (the frame's
// colour then, before it was quantised), not with the frame before: slow
// drifts add up until they pass the tolerance and are drawn, and a still
// background keeps the dithering it was first drawn with. What a frame draws
// therefore follows from the frames and the tolerance alone, never from how
// an earlier frame was quantised, so a frame's bytes at one colour count are
// the same whatever order frames are compressed in.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

namespace vistrel {

// How far a pixel's colour may move (in 0..255, on any of its channels)
// from the colour last drawn there before it is drawn again.
inline constexpr int GIF_CHANGE_TOLERANCE = 4;

// A pixel drawn because it changed is drawn again on any change in the next
// two frames. Where an edge moves across a flat area, the video's coding
// leaves the pixels it has just left a few levels off for a frame or two;
// without settling they were frozen at those values (within the tolerance
// of the clean colour) and the edge's path stayed visible as faint stripes.
inline constexpr std::uint8_t GIF_SETTLE_FRAMES = 2;

// A picture of more colours than one palette holds is drawn again by the
// frames after the first, one horizontal band each, so that its still areas
// end up drawn with a palette per band rather than one for the whole
// picture. Each band costs about an eighth of the first frame once; a still
// detailed background then looks as good as a frame quantised on its own
// could, where without the bands it kept the first frame's compromise for
// the whole clip. More bands buy no likeness that was measurable.
inline constexpr int GIF_REFRESH_BANDS = 8;
// Bands smaller than this are not worth their own palette (768 bytes, as
// much as the pixels of a band of a few hundred): small pictures are drawn
// once.
inline constexpr int GIF_REFRESH_MIN_BAND_PIXELS = 8192;

// What the viewer does with a frame's rectangle before the next frame.
enum class GifDisposal : std::uint8_t { keep = 1, restore_background = 2 };

// One bit per pixel of the canvas.
class PixelMask {
 public:
  PixelMask() = default;
  explicit PixelMask(cv::Size size)
      : width_(size.width), bits_((static_cast<std::size_t>(size.area()) + 63) / 64, 0) {}
  bool test(int x, int y) const {
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    return (bits_[i >> 6] >> (i & 63)) & 1U;
  }
  void set(int x, int y) {
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    bits_[i >> 6] |= std::uint64_t{1} << (i & 63);
  }

 private:
  int width_ = 0;
  std::vector<std::uint64_t> bits_;
};

struct GifFrameLayout {
  cv::Rect rect;  // on the canvas
  // The pixels of the rectangle the frame draws; absent when it draws every
  // pixel of the rectangle that it shows as opaque.
  std::optional<PixelMask> drawn;
  GifDisposal disposal = GifDisposal::keep;
};

// Builds the layouts of a sequence of frames (8-bit BGRA, all of the canvas
// size) in the order they are shown. A pixel with alpha at most
// `alpha_threshold` is shown transparent; others are shown composited over
// white, as the quantiser draws them.
class GifLayoutBuilder {
 public:
  GifLayoutBuilder(cv::Size canvas, int alpha_threshold, int tolerance = GIF_CHANGE_TOLERANCE);

  void add(const cv::Mat& bgra);
  // The layouts, one per frame added. Where the sequence loops back to its
  // first frame and that must start from a cleared screen, the last frame
  // is disposed of too.
  std::vector<GifFrameLayout> finish();

 private:
  // The colours a frame shows (BGR) and which of its pixels are transparent.
  struct Target {
    cv::Mat colours;
    cv::Mat transparent;  // CV_8U, 255 where transparent; empty when none is
  };
  Target target_of(const cv::Mat& bgra) const;
  bool needs_clear(const Target& target) const;
  void clear_after_previous();

  cv::Size canvas_;
  int alpha_threshold_;
  int tolerance_;
  int refresh_bands_ = 0;  // decided by the first frame
  cv::Mat shown_;     // BGR: the colour last drawn at each pixel
  cv::Mat opaque_;    // CV_8U, 255 where the screen shows a drawn pixel
  cv::Mat settling_;  // CV_8U: frames left in which any change is drawn
  cv::Mat first_transparent_;     // of the first frame, which follows the last
  cv::Mat previous_transparent_;  // of the frame added last
  std::vector<GifFrameLayout> layouts_;
};

// How much of a frame changed visibly since the frame before it, roughly,
// from small copies of both: `change_thumbnail` makes the copy (one pixel
// for 4 x 4, sampled), `changed_share` gives the share of its pixels (0..1) that
// moved by more than the tolerance. Copies of frames of different sizes
// count as wholly changed.
cv::Mat change_thumbnail(const cv::Mat& frame);
double changed_share(const cv::Mat& before, const cv::Mat& after);

// The pixels a frame draws within its rectangle, ready for the quantiser:
// colours composited over white (BGR), and 255 in `holes` where the frame
// leaves the pixel to the screen (or shows it transparent); `holes` is
// empty when the frame draws every pixel of its rectangle.
struct GifFramePixels {
  cv::Mat colours;
  cv::Mat holes;
};
GifFramePixels gif_frame_pixels(const cv::Mat& bgra, const GifFrameLayout& layout, int alpha_threshold);

}  // namespace vistrel
