// How long the part of an input that its extracted frames stand for plays:
// the length an animation keeps when the user asks it to keep the clip's.
#pragma once

#include <optional>

#include "core/records/input_metadata.h"
#include "core/records/site_constraints.h"

namespace vistrel {

// The input, or its range, as read (for a video, by its frames' own times);
// when the frame limit ended reading early, the frames sampled until then at
// their sampled rate. None for an input without time of its own (an image
// sequence) and for a lone final frame.
std::optional<double> clip_length_seconds(const InputMetadata& record, FpsMode fps_mode);

}  // namespace vistrel
