#include "core/trim/input_extent.h"

#include <cmath>
#include <exception>
#include <vector>

#include <opencv2/videoio.hpp>

#include "core/imaging/animated_image_reader.h"
#include "core/inputs/file_types.h"
#include "core/platform/paths.h"
#include "core/trim/frame_positions.h"

namespace vistrel {

std::optional<MediaExtent> probe_media_range(const std::filesystem::path& path, const InputRange& range) {
  if (is_gif_or_webp(path_text(path))) {
    try {
      const auto animation = open_animated_image(path);
      // A still counts as one frame, as extraction reads it.
      const int count = animation->is_animated() ? animation->frame_count() : 1;
      std::vector<std::optional<int>> durations;
      for (int i = 0; i < count; ++i) durations.push_back(animation->frame_duration_ms(i));
      const AnimationTimeLine line = animation_time_line(durations);
      return MediaExtent{line.length_seconds, frames_inside(line.starts, range).count};
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  cv::VideoCapture capture;
  if (!capture.open(path_text(path), cv::CAP_FFMPEG) || !capture.isOpened()) return std::nullopt;
  const double fps = capture.get(cv::CAP_PROP_FPS);
  const double count = capture.get(cv::CAP_PROP_FRAME_COUNT);
  if (!(fps > 0 && std::isfinite(fps)) || !(count >= 1 && count < 9.0e18)) return std::nullopt;
  const auto frames = static_cast<long long>(count);
  return MediaExtent{static_cast<double>(frames) / fps, constant_rate_frames_inside(frames, fps, range).count};
}

}  // namespace vistrel
