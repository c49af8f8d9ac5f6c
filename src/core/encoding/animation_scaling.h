// Scaling the frames of an animation attempt: one requested factor for all
// frames, never beyond each frame's own width and height caps.
#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

namespace vistrel {

// The size a frame of `size` gets at `factor`: each side rounded half to
// even, at least 1.
cv::Size scaled_frame_size(cv::Size size, double factor);

// The factor really used for one frame: the request, limited by the frame's
// own dimension cap.
double frame_scale_factor(cv::Size size, double scale, std::optional<int> max_width, std::optional<int> max_height);

// One frame at the smaller of `scale` and its cap, resized with Lanczos; a
// factor of exactly 1.0 gives a copy. Throws std::invalid_argument for an
// image the resampler refuses.
cv::Mat _scale_frame(const cv::Mat& image, double scale, std::optional<int> max_width, std::optional<int> max_height);
// Every image so scaled; a failure is passed on and nothing is returned.
std::vector<cv::Mat> _scale_frames(const std::vector<cv::Mat>& images, double scale, std::optional<int> max_width,
                                   std::optional<int> max_height);

// The scale an attempt really applies, for messages and results: the request
// clamped to 0.01..1.0 and limited by the first frame's cap (no frame: the
// clamped request).
double _get_effective_animation_scale(std::optional<cv::Size> first_frame_size, double scale,
                                      std::optional<int> max_width, std::optional<int> max_height);

}  // namespace vistrel
