// The log lines that say which part of an input a run uses, or that the
// input holds nothing in the range it was given.
#pragma once

#include "core/records/input_range.h"
#include "core/trim/frame_positions.h"

namespace vistrel {

class Reporter;

// A video or animation of `length_seconds` with `frames_inside` frames in
// the range; false, having said so, when there are none.
bool announce_media_range(Reporter& reporter, const InputRange& range, double length_seconds, long long frames_inside);
// An image sequence of `image_count` images, of which `images` are inside.
bool announce_image_range(Reporter& reporter, const InputRange& range, long long image_count, FrameSpan images);

}  // namespace vistrel
