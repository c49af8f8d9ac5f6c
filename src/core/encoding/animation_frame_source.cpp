#include "core/encoding/animation_frame_source.h"

#include <opencv2/imgproc.hpp>

#include "core/encoding/animation_scaling.h"
#include "core/imaging/image_file.h"
#include "core/imaging/lanczos_resampler.h"

namespace vistrel {

cv::Mat load_animation_frame(const std::filesystem::path& path) {
  const cv::Mat image = read_image_file(path);
  switch (image.channels()) {
    case 4: return image;
    case 3: {
      cv::Mat bgra;
      cv::cvtColor(image, bgra, cv::COLOR_BGR2BGRA);
      return bgra;
    }
    default: {
      cv::Mat bgra;
      cv::cvtColor(image, bgra, cv::COLOR_GRAY2BGRA);
      return bgra;
    }
  }
}

AnimationFrameSource::AnimationFrameSource(std::vector<std::filesystem::path> files, cv::Size first_frame_size,
                                           std::size_t scaled_budget_bytes)
    : files_(std::move(files)), first_frame_size_(first_frame_size), scaled_budget_bytes_(scaled_budget_bytes) {}

AttemptFrames::AttemptFrames(const AnimationFrameSource& source, std::vector<std::size_t> indices, double scale,
                             std::optional<int> max_width, std::optional<int> max_height)
    : source_(source), indices_(std::move(indices)), scale_(scale), max_width_(max_width), max_height_(max_height) {
  const cv::Size first = source.first_frame_size();
  const double factor = frame_scale_factor(first, scale, max_width, max_height);
  canvas_size_ = factor == 1.0 ? first : scaled_frame_size(first, factor);
}

cv::Mat AttemptFrames::frame(std::size_t position) const {
  {
    std::lock_guard lock(mutex_);
    if (auto kept = kept_.find(position); kept != kept_.end()) return kept->second;
  }
  // A freshly decoded frame is ours already: at factor 1.0 it needs no copy.
  cv::Mat scaled = source_.load(indices_.at(position));
  const double factor = frame_scale_factor(scaled.size(), scale_, max_width_, max_height_);
  if (factor != 1.0) scaled = resize_lanczos(scaled, scaled_frame_size(scaled.size(), factor));
  if (scaled.size() != canvas_size_) scaled = resize_lanczos(scaled, canvas_size_);
  const std::size_t bytes = scaled.total() * scaled.elemSize();
  std::lock_guard lock(mutex_);
  if (kept_bytes_ + bytes <= source_.scaled_budget_bytes() && kept_.emplace(position, scaled).second)
    kept_bytes_ += bytes;
  return scaled;
}

}  // namespace vistrel
