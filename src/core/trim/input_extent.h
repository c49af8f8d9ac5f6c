// Whether a range reaches into a video or animation, learnt without decoding
// a frame: for checking a range before a run, which decides by the frames
// themselves. A video's packets carry the times its frames will have; what
// its container says of its length is never asked for the answer.
#pragma once

#include <filesystem>
#include <optional>

#include "core/records/input_range.h"

namespace vistrel {

struct MediaExtent {
  double length_seconds = 0;
  bool holds_range = false;  // some frame of the input lies inside the range, by the file's own account
};

// An animation by its frame times; a video by the times of its packets
// (`length_seconds` is then filled in only when the range misses it). Nothing
// when the file cannot be read as either, or has no video stream: such an
// input fails in the run with its own reason.
std::optional<MediaExtent> probe_media_range(const std::filesystem::path& path, const InputRange& range);

}  // namespace vistrel
