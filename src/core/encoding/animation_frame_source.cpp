/*
 * Supplies animation frames on demand: it decodes a file, scales the picture within the caps, then
 * brings it to the canvas size. AttemptFrames fixes the canvas once from the first frame and
 * forwards requests to a shared AnimationFrameSource, which must outlive it because only a
 * reference is held. Kept frames sit behind one mutex, which is not held during decoding and
 * resizing, so threads can do that work in parallel.
 */
#include "core/encoding/animation_frame_source.h"

#include "core/encoding/animation_scaling.h"
#include "core/imaging/alpha.h"
#include "core/imaging/image_file.h"
#include "core/imaging/lanczos_resampler.h"

namespace vistrel {

cv::Mat load_animation_frame(const std::filesystem::path& path) { return to_bgra(read_image_file(path)); }

AnimationFrameSource::AnimationFrameSource(std::vector<std::filesystem::path> files, cv::Size first_frame_size,
                                           std::size_t scaled_budget_bytes)
    : files_(std::move(files)), first_frame_size_(first_frame_size), scaled_budget_bytes_(scaled_budget_bytes) {}

cv::Mat AnimationFrameSource::scaled(std::size_t index, const FrameScaling& scaling, bool keep) const {
  if (keep) {
    std::lock_guard lock(mutex_);
    // Entries are found by index and scale alone, so callers sharing a source must pass the same
    // caps and canvas for a given scale.
    if (kept_scale_ == scaling.scale) {
      if (auto kept = kept_.find(index); kept != kept_.end()) return kept->second;
    }
  }
  // A freshly decoded frame is ours already: at factor 1.0 it needs no copy.
  cv::Mat frame = load(index);
  const double factor = frame_scale_factor(frame.size(), scaling.scale, scaling.max_width, scaling.max_height);
  if (factor != 1.0) frame = resize_lanczos(frame, scaled_frame_size(frame.size(), factor));
  if (frame.size() != scaling.canvas) frame = resize_lanczos(frame, scaling.canvas);
  if (!keep) return frame;

  // Two threads may make the same frame at once; emplace refuses the second, so its bytes count
  // once. A 1920x1080 BGRA frame takes 8,294,400 bytes, so 64 fit in 512 MiB.
  const std::size_t bytes = frame.total() * frame.elemSize();
  std::lock_guard lock(mutex_);
  if (kept_scale_ != scaling.scale) {
    kept_.clear();
    kept_bytes_ = 0;
    kept_scale_ = scaling.scale;
  }
  if (kept_bytes_ + bytes <= scaled_budget_bytes_ && kept_.emplace(index, frame).second) kept_bytes_ += bytes;
  return frame;
}

AttemptFrames::AttemptFrames(const AnimationFrameSource& source, std::vector<std::size_t> indices, double scale,
                             std::optional<int> max_width, std::optional<int> max_height, bool keep_scaled)
    : source_(source), indices_(std::move(indices)), keep_scaled_(keep_scaled) {
  const cv::Size first = source.first_frame_size();
  const double factor = frame_scale_factor(first, scale, max_width, max_height);
  scaling_ = {scale, max_width, max_height, factor == 1.0 ? first : scaled_frame_size(first, factor)};
}

}  // namespace vistrel
