// Transparency rules shared by every part that handles frames: when an image
// has alpha, how it is flattened onto a background, when alpha is kept, and
// how a decoded image becomes a frame for the encoders.
//
// Two kinds of picture meet here, both cv::Mat with 8-bit channels in
// OpenCV order:
// - a frame: BGR, or BGRA where alpha matters (video frames, frames handed
//   to the encoders);
// - a decoded image: an image as a file or the animation reader gave it, in
//   its own layout: gray (1 channel), BGR or BGRA.
// They differ in how they are flattened: frames with float maths truncated
// toward zero (a blend), decoded images with the integer "over" compositing
// of common image libraries. The two give slightly different pixels and each
// caller uses the one its rule names.
#pragma once

#include <cstdint>
#include <string_view>

#include <opencv2/core.hpp>

namespace vistrel {

struct Rgb {
  std::uint8_t red = 255;
  std::uint8_t green = 255;
  std::uint8_t blue = 255;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb WHITE{255, 255, 255};

// A frame has alpha when it has four channels.
bool _cv_image_has_alpha(const cv::Mat& frame);
// A decoded image has transparency when it has four channels and some pixel is not fully opaque.
bool frame_has_transparency(const cv::Mat& image);
// Written frames keep alpha for animation output (stored as PNG first) and
// for PNG or WebP stills; the extension may have a leading dot and any case.
bool _should_preserve_alpha_for_output(std::string_view extension, bool is_animation_output);

// BGRA frame -> BGR: colour * a + background * (1 - a), a = alpha / 255, in
// 32-bit float, clipped and truncated. A frame without alpha comes back as it is.
cv::Mat _flatten_cv_alpha_to_bgr(const cv::Mat& frame, Rgb background = WHITE);

// Decoded image -> BGR: composited over an opaque background when it has
// transparency, otherwise only converted. May share pixels with `image`.
cv::Mat composite_onto_background(const cv::Mat& image, Rgb background = WHITE);
// Decoded image -> frame: BGRA when alpha is preserved, else composited onto
// white. May share pixels with `image`.
cv::Mat frame_for_output(const cv::Mat& image, bool preserve_alpha);
// Decoded image -> BGRA, for every part that draws, scales or writes four
// channels: gray and BGR gain an opaque alpha; BGRA is returned as it is,
// sharing pixels with `image` (every caller holds a picture of its own).
// Throws std::invalid_argument for any other layout.
cv::Mat to_bgra(const cv::Mat& image);

}  // namespace vistrel
