// The animated WebP writer: the size-fitting search with lossy qualities as
// its steps; frames are decoded and scaled on the worker threads and encoded
// in order.
#pragma once

#include "core/encoding/animation_fitting.h"

namespace vistrel {

// Qualities tried without an override, and the encoder's effort, by mode.
inline constexpr int WEBP_SITE_QUALITY_STEPS[] = {85, 70, 55, 40};
inline constexpr int WEBP_DEFAULT_QUALITY_STEPS[] = {90, 75, 60};
inline constexpr int WEBP_SITE_METHOD = 4;
inline constexpr int WEBP_DEFAULT_METHOD = 3;

// Writes the job's output file (ending in ".webp") from its frames. Errors of
// the frames themselves escape to the caller.
FitResult _generate_webp_animation(const AnimationFitJob& job);

}  // namespace vistrel
