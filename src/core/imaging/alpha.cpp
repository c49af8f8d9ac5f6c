// Alpha tests, flattening and decoded-image conversions.
#include "core/imaging/alpha.h"

#include <opencv2/imgproc.hpp>

#include <stdexcept>

#include "core/text/strings.h"

namespace vistrel {
namespace {

// `what` is the calling function's name and starts the error text. Empty images are refused too,
// so callers can go straight on to the pixels.
void require_8bit(const cv::Mat& image, const char* what) {
  if (image.empty() || image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3 && image.channels() != 4))
    throw std::invalid_argument(std::string(what) + ": expected an 8-bit gray, BGR or BGRA image");
}

// Integer "over" of one colour channel onto an opaque background, as the
// common image libraries compute it: 7 extra bits, rounded division by 255.
inline std::uint8_t over_opaque(unsigned colour, unsigned background, unsigned alpha) {
  constexpr unsigned PRECISION_BITS = 7;
  const unsigned coef1 = alpha << PRECISION_BITS;  // alpha * 255 * 255 * 128 / (255 * 255)
  const unsigned coef2 = (255u << PRECISION_BITS) - coef1;
  // The two weights sum to 32640, so tmp is at most 255 * 32640 + 16384 = 8339584 and fits easily
  // in 32 bits. The last term is the half that turns the division into rounding.
  const unsigned tmp = colour * coef1 + background * coef2 + (0x80u << PRECISION_BITS);
  // Colour 200 over 100 at alpha 128: tmp is 4918784, adding tmp >> 8 gives 4937998, and the
  // shifts by 8 and 7 leave 150 (the exact value is 150.2).
  return static_cast<std::uint8_t>((((tmp >> 8) + tmp) >> 8) >> PRECISION_BITS);
}

}  // namespace

bool _cv_image_has_alpha(const cv::Mat& frame) { return !frame.empty() && frame.channels() == 4; }

bool frame_has_transparency(const cv::Mat& image) {
  // Other depths answer false instead of throwing, since the loop below reads the pixels as four
  // bytes each.
  if (image.empty() || image.channels() != 4 || image.depth() != CV_8U) return false;
  for (int y = 0; y < image.rows; ++y) {
    const auto* row = image.ptr<cv::Vec4b>(y);
    for (int x = 0; x < image.cols; ++x)
      if (row[x][3] != 255) return true;
  }
  return false;
}

bool _should_preserve_alpha_for_output(std::string_view extension, bool is_animation_output) {
  // Tested first, so the extension has no say for animation output: even "jpg" gives true.
  if (is_animation_output) return true;
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  const std::string ext = ascii_lower(extension);
  return ext == "png" || ext == "webp";
}

cv::Mat _flatten_cv_alpha_to_bgr(const cv::Mat& frame, Rgb background) {
  // The returned Mat shares its pixels with `frame`, so drawing on the result would change the
  // input as well.
  if (!_cv_image_has_alpha(frame)) return frame;
  if (frame.depth() != CV_8U) throw std::invalid_argument("_flatten_cv_alpha_to_bgr: expected an 8-bit frame");
  // Stored in BGR order so that index c means the same channel here and in the pixels.
  const float bg[3] = {static_cast<float>(background.blue), static_cast<float>(background.green),
                       static_cast<float>(background.red)};
  cv::Mat out(frame.size(), CV_8UC3);
  for (int y = 0; y < frame.rows; ++y) {
    const auto* in = frame.ptr<cv::Vec4b>(y);
    auto* o = out.ptr<cv::Vec3b>(y);
    for (int x = 0; x < frame.cols; ++x) {
      const float a = static_cast<float>(in[x][3]) / 255.0f;
      const float inv = 1.0f - a;
      for (int c = 0; c < 3; ++c) {
        const float fg = static_cast<float>(in[x][c]) * a;
        const float v = fg + bg[c] * inv;
        // The cast drops the fraction: colour 200 at alpha 200 over white is 211.86 and is stored
        // as 211, where over_opaque gives 212. The clamp keeps float error from leaving the byte
        // range.
        o[x][c] = static_cast<std::uint8_t>(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
      }
    }
  }
  return out;
}

cv::Mat composite_onto_background(const cv::Mat& image, Rgb background) {
  require_8bit(image, "composite_onto_background");
  cv::Mat out;
  if (image.channels() == 1) {
    cv::cvtColor(image, out, cv::COLOR_GRAY2BGR);
  } else if (image.channels() == 3) {
    out = image;
  } else if (!frame_has_transparency(image)) {
    // Every alpha is 255 here, so dropping the channel gives the same pixels as compositing would,
    // without the per-pixel work.
    cv::cvtColor(image, out, cv::COLOR_BGRA2BGR);
  } else {
    const unsigned bg[3] = {background.blue, background.green, background.red};
    out.create(image.size(), CV_8UC3);
    for (int y = 0; y < image.rows; ++y) {
      const auto* in = image.ptr<cv::Vec4b>(y);
      auto* o = out.ptr<cv::Vec3b>(y);
      for (int x = 0; x < image.cols; ++x) {
        // At alpha 0 the pixel's own colour is ignored and the background is stored unchanged.
        const unsigned a = in[x][3];
        for (int c = 0; c < 3; ++c)
          o[x][c] = a == 0 ? static_cast<std::uint8_t>(bg[c]) : over_opaque(in[x][c], bg[c], a);
      }
    }
  }
  return out;
}

// The flag also fixes the channel count: false gives three channels and true gives four, whatever
// the layout of the source.
cv::Mat frame_for_output(const cv::Mat& image, bool preserve_alpha) {
  require_8bit(image, "frame_for_output");
  if (!preserve_alpha) return composite_onto_background(image);
  return to_bgra(image);
}

cv::Mat to_bgra(const cv::Mat& image) {
  require_8bit(image, "to_bgra");
  if (image.channels() == 4) return image;
  cv::Mat out;
  // Only one or three channels can get this far, so a single test picks the conversion.
  cv::cvtColor(image, out, image.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
  return out;
}

}  // namespace vistrel
