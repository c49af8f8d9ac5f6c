/*
 * Tells whether a range holds a frame of a file, by one of two routes. GIF and WebP files have
 * their frame durations summed into start times, which are tested against the range; other files
 * are left to the video reader's own test. A video's length is looked up only after a miss.
 */
#include "core/trim/input_extent.h"

#include <exception>
#include <vector>

#include "core/imaging/animated_image_reader.h"
#include "core/imaging/seeking_video_reader.h"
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
      // Frame starts decide, not the length: two frames of 1000 ms start at 0 and 1, so a range
      // from 1.5 holds none although the length is 2.
      return MediaExtent{line.length_seconds, frames_inside(line.starts, range).count > 0};
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  const std::optional<bool> holds = SeekingVideoReader::holds_frames_in(path, range);
  if (!holds) return std::nullopt;
  if (*holds) return MediaExtent{0.0, true};
  // Only for the message: the length the container states, else where its packets end.
  SeekingVideoReader reader;
  std::optional<double> length = reader.open(path) ? reader.facts().length_seconds : std::nullopt;
  if (!length)
    if (const auto scan = SeekingVideoReader::scan(path)) length = scan->end_seconds;
  // The length is 0 when neither source gives one.
  return MediaExtent{length.value_or(0.0), false};
}

}  // namespace vistrel
