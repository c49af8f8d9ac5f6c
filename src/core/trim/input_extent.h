// How much of a video or animation a range holds, learnt from what the file
// says of itself (a video's reported rate and frame count, an animation's
// frame times) without decoding a frame: for checking a range before a run.
#pragma once

#include <filesystem>
#include <optional>

#include "core/records/input_range.h"

namespace vistrel {

struct MediaExtent {
  double length_seconds = 0;
  long long frames_inside = 0;  // frames of the range, by the file's own account
};

// Nothing when the file cannot be read as a video or animation.
std::optional<MediaExtent> probe_media_range(const std::filesystem::path& path, const InputRange& range);

}  // namespace vistrel
