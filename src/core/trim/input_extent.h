// Whether a range reaches into a video or animation, learnt from what the
// file says of itself without decoding a frame: for checking a range before
// a run, which decides by the frames themselves.
#pragma once

#include <filesystem>
#include <optional>

#include "core/records/input_range.h"

namespace vistrel {

struct MediaExtent {
  double length_seconds = 0;
  bool holds_range = false;  // some frame of the input lies inside the range, by the file's own account
};

// An animation by its frame times; a video by the length its container
// states, which may be a frame longer than its last frame's time. Nothing
// when the file cannot be read as either or states no length.
std::optional<MediaExtent> probe_media_range(const std::filesystem::path& path, const InputRange& range);

}  // namespace vistrel
