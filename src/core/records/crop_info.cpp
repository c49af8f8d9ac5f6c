// Crop normalisation and the pixel rule.
#include "core/records/crop_info.h"

#include <algorithm>
#include <cmath>

namespace vistrel {
namespace {

constexpr double MAX_FRACTION = 0.999;
constexpr double PAIR_TARGET = 0.998;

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

cv::Rect crop_region_by_ratio(cv::Size size, const std::optional<CropInfo>& crop_info) {
  const cv::Rect whole(0, 0, size.width, size.height);
  const CropInfo c = _normalize_crop_info(crop_info);
  const int y0 = static_cast<int>(size.height * c.top);
  const int y1 = size.height - static_cast<int>(size.height * c.bottom);
  const int x0 = static_cast<int>(size.width * c.left);
  const int x1 = size.width - static_cast<int>(size.width * c.right);
  if (y1 <= y0 || x1 <= x0) return whole;
  return cv::Rect(x0, y0, x1 - x0, y1 - y0);
}

cv::Mat crop_frame_by_ratio(const cv::Mat& image, const std::optional<CropInfo>& crop_info) {
  if (image.empty() || !_has_crop_info(crop_info)) return image;
  return image(crop_region_by_ratio(image.size(), crop_info));
}

}  // namespace vistrel
