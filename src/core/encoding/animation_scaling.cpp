/*
 * Picks a resize factor for each frame, the smaller of the request and the frame's own dimension
 * cap, and applies it. _scale_frames goes through _scale_frame, which takes the factor from
 * frame_scale_factor and the pixel size from scaled_frame_size. _get_effective_animation_scale
 * shares that factor function but clamps the request first. No state is kept between calls.
 */
#include "core/encoding/animation_scaling.h"

#include <algorithm>
#include <cmath>

#include "core/encoding/animation_planner.h"
#include "core/imaging/lanczos_resampler.h"

namespace vistrel {

// At factor 0.5 a 5x3 frame becomes 2x2, since 2.5 and 1.5 both round to the even 2.
cv::Size scaled_frame_size(cv::Size size, double factor) {
  // nearbyint rounds half to even in the default rounding mode.
  const int width = std::max(1, static_cast<int>(std::nearbyint(size.width * factor)));
  const int height = std::max(1, static_cast<int>(std::nearbyint(size.height * factor)));
  return {width, height};
}

double frame_scale_factor(cv::Size size, double scale, std::optional<int> max_width, std::optional<int> max_height) {
  return std::min(scale, _get_dimension_scale(size.width, size.height, max_width, max_height));
}

cv::Mat _scale_frame(const cv::Mat& image, double scale, std::optional<int> max_width, std::optional<int> max_height) {
  const double factor = frame_scale_factor(image.size(), scale, max_width, max_height);
  // Copying a cv::Mat shares its pixels, so the clone keeps later writes to the result out of the
  // input.
  if (factor == 1.0) return image.clone();
  return resize_lanczos(image, scaled_frame_size(image.size(), factor));
}

std::vector<cv::Mat> _scale_frames(const std::vector<cv::Mat>& images, double scale, std::optional<int> max_width,
                                   std::optional<int> max_height) {
  std::vector<cv::Mat> scaled;
  scaled.reserve(images.size());
  for (const auto& image : images) scaled.push_back(_scale_frame(image, scale, max_width, max_height));
  return scaled;
}

double _get_effective_animation_scale(std::optional<cv::Size> first_frame_size, double scale,
                                      std::optional<int> max_width, std::optional<int> max_height) {
  const double clamped = std::clamp(scale, 0.01, 1.0);
  if (!first_frame_size || first_frame_size->width <= 0 || first_frame_size->height <= 0) return clamped;
  return frame_scale_factor(*first_frame_size, clamped, max_width, max_height);
}

}  // namespace vistrel
