// Crop normalisation and the pixel rule.
#include "core/records/crop_info.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vistrel {
namespace {

constexpr double MAX_FRACTION = 0.999;
// Lies below the threshold that triggers scaling, so normalising an already normalised crop does
// not scale it again.
constexpr double PAIR_TARGET = 0.998;

// Keeps the ratio of the two edges: 0.6 and 0.6 total 1.2 and become 0.499 each.
void scale_pair(double& a, double& b) {
  const double total = a + b;
  if (total >= MAX_FRACTION) {
    const double factor = PAIR_TARGET / total;
    a *= factor;
    b *= factor;
  }
}

}  // namespace

CropInfo _normalize_crop_info(const std::optional<CropInfo>& crop_info) {
  if (!crop_info) return {};
  CropInfo c = *crop_info;
  for (double* v : {&c.top, &c.bottom, &c.left, &c.right}) {
    // One bad value discards all four edges. The test precedes the clamp, which would turn
    // infinity into a plausible fraction.
    if (!std::isfinite(*v)) return {};
    *v = std::clamp(*v, 0.0, MAX_FRACTION);
  }
  scale_pair(c.top, c.bottom);
  scale_pair(c.left, c.right);
  return c;
}

bool _has_crop_info(const std::optional<CropInfo>& crop_info) {
  const CropInfo c = _normalize_crop_info(crop_info);
  return c.top > 0.0 || c.bottom > 0.0 || c.left > 0.0 || c.right > 0.0;
}

namespace {

// A place the fractions were made from, recovered from them: quotients
// multiplied back land a hair beside it (1 / 49 * 49 is not 1), which must
// not decide a rounding.
double recovered_pixels(double value) { return std::round(value * 1e6) / 1e6; }

// The first pixel and the number kept along one axis of `length` pixels.
std::pair<int, int> kept_span_as_drawn(int length, double low, double high) {
  // With length 101 and 0.25 cut at both ends, 50.5 pixels remain exactly, which rounds to the
  // even 50.
  const double exact = length - length * low - length * high;
  const int kept = std::min(static_cast<int>(std::nearbyint(recovered_pixels(exact))), length);
  if (kept < 1) return {0, 0};
  // The upper bound keeps the span inside the frame when both roundings go up: length 5 with low
  // 0.3 keeps 4 (from 3.5) and would start at 2 (from 1.5), so it starts at 1.
  const int first = std::clamp(static_cast<int>(std::nearbyint(recovered_pixels(length * low))), 0, length - kept);
  return {first, kept};
}

}  // namespace

cv::Rect crop_region_by_ratio(cv::Size size, const std::optional<CropInfo>& crop_info, CropRounding rounding) {
  const cv::Rect whole(0, 0, size.width, size.height);
  const CropInfo c = _normalize_crop_info(crop_info);
  if (rounding == CropRounding::as_drawn) {
    if (size.width < 1 || size.height < 1) return whole;
    const auto [x, width] = kept_span_as_drawn(size.width, c.left, c.right);
    const auto [y, height] = kept_span_as_drawn(size.height, c.top, c.bottom);
    if (width < 1 || height < 1) return whole;
    return cv::Rect(x, y, width, height);
  }
  // Truncating the amount cut favours keeping pixels: height 101 with 0.25 at top and bottom cuts
  // 25 rows each and keeps 51, where as_drawn keeps 50.
  const int y0 = static_cast<int>(size.height * c.top);
  const int y1 = size.height - static_cast<int>(size.height * c.bottom);
  const int x0 = static_cast<int>(size.width * c.left);
  const int x1 = size.width - static_cast<int>(size.width * c.right);
  if (y1 <= y0 || x1 <= x0) return whole;
  return cv::Rect(x0, y0, x1 - x0, y1 - y0);
}

cv::Mat crop_frame_by_ratio(const cv::Mat& image, const std::optional<CropInfo>& crop_info, CropRounding rounding) {
  // Without an effective crop the result shares its pixels with the input too, so writing into it
  // changes the original either way.
  if (image.empty() || !_has_crop_info(crop_info)) return image;
  return image(crop_region_by_ratio(image.size(), crop_info, rounding));
}

}  // namespace vistrel
