// The animated GIF writer: the size-fitting search with colour counts as its
// steps, every frame quantised to its own palette on the worker threads and
// streamed to disk in order.
#pragma once

#include "core/encoding/animation_fitting.h"

namespace vistrel {

inline constexpr int GIF_SITE_COLOR_STEPS[] = {256, 192, 128};
inline constexpr int GIF_DEFAULT_COLOR_STEPS[] = {256};

// What the GIF search says and stores: colour counts as its steps.
const AnimationFormat& gif_format();

// Writes the job's output file (ending in ".gif") from its frames. Errors of
// the frames themselves (a file that no longer decodes) escape to the caller.
FitResult _generate_gif_animation(const AnimationFitJob& job);

}  // namespace vistrel
