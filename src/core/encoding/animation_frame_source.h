// Where the animation writers take their frames from: the intermediate frame
// files, decoded when a frame is needed rather than all at once, so that the
// memory an animation needs does not grow with its frame count.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

namespace vistrel {

// Scaled frames kept for further steps and attempts at the same scale.
// 1080p BGRA at full size is 8 MB a frame: this keeps several dozen of them
// and decodes the rest again. The WebP encoder holds every compressed frame
// of a save in memory besides, so WebP keeps fewer.
inline constexpr std::size_t DEFAULT_SCALED_FRAME_BUDGET_BYTES = std::size_t{512} << 20;
inline constexpr std::size_t WEBP_SCALED_FRAME_BUDGET_BYTES = std::size_t{256} << 20;

// Reads one frame file as 8-bit BGRA, whatever its layout. Throws
// ImageReadError when it cannot be read.
cv::Mat load_animation_frame(const std::filesystem::path& path);

struct FrameScaling {
  double scale = 1.0;
  std::optional<int> max_width;
  std::optional<int> max_height;
  cv::Size canvas;  // every frame comes out at this size
};

class AnimationFrameSource {
 public:
  // `files` are the frame files known to load, in animation order; the first
  // one has `first_frame_size`.
  AnimationFrameSource(std::vector<std::filesystem::path> files, cv::Size first_frame_size,
                       std::size_t scaled_budget_bytes = DEFAULT_SCALED_FRAME_BUDGET_BYTES);

  std::size_t size() const { return files_.size(); }
  cv::Size first_frame_size() const { return first_frame_size_; }
  // Decodes frame `index` (BGRA). Safe from any thread.
  cv::Mat load(std::size_t index) const { return load_animation_frame(files_.at(index)); }
  // Frame `index` scaled by `scaling.scale` within the caps and brought to
  // the canvas size. With `keep`, the result is kept while the budget
  // allows, until a frame at another scale is asked for. Safe from any
  // thread; the frame is not to be modified.
  cv::Mat scaled(std::size_t index, const FrameScaling& scaling, bool keep) const;

 private:
  std::vector<std::filesystem::path> files_;
  cv::Size first_frame_size_;
  std::size_t scaled_budget_bytes_;

  mutable std::mutex mutex_;
  mutable std::optional<double> kept_scale_;
  mutable std::map<std::size_t, cv::Mat> kept_;
  mutable std::size_t kept_bytes_ = 0;
};

// The frames of one attempt: those at `indices`, scaled by `scale` within the
// caps, made when asked for. Every frame comes out at the canvas size (that
// of the first frame); a frame of another size, such as one replaced by the
// user between extraction and writing, is resized to it, because neither
// format can hold frames larger than its canvas. With `keep_scaled`, frames
// are kept for the following steps within the source's budget.
class AttemptFrames {
 public:
  AttemptFrames(const AnimationFrameSource& source, std::vector<std::size_t> indices, double scale,
                std::optional<int> max_width, std::optional<int> max_height, bool keep_scaled = false);

  std::size_t count() const { return indices_.size(); }
  cv::Size canvas_size() const { return scaling_.canvas; }
  // The requested scale, the same for every attempt at that scale.
  double scale() const { return scaling_.scale; }
  // Which source frame stands at `position` of the selection.
  std::size_t source_index(std::size_t position) const { return indices_.at(position); }
  // Frame at `position` of the selection, BGRA of the canvas size; not to be
  // modified. Safe from any thread.
  cv::Mat frame(std::size_t position) const { return source_.scaled(indices_.at(position), scaling_, keep_scaled_); }

 private:
  const AnimationFrameSource& source_;
  std::vector<std::size_t> indices_;
  FrameScaling scaling_;
  bool keep_scaled_;
};

}  // namespace vistrel
