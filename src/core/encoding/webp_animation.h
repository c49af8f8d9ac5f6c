// The animated WebP writer: the size-fitting search with lossy qualities as
// its steps; frames are decoded and scaled on the worker threads and encoded
// in order.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/encoding/animation_frame_source.h"
#include "core/records/input_metadata.h"

namespace vistrel {

struct RunContext;

// Qualities tried without an override, and the encoder's effort, by mode.
inline constexpr int WEBP_SITE_QUALITY_STEPS[] = {85, 70, 55, 40};
inline constexpr int WEBP_DEFAULT_QUALITY_STEPS[] = {90, 75, 60};
inline constexpr int WEBP_SITE_METHOD = 4;
inline constexpr int WEBP_DEFAULT_METHOD = 3;

// Writes `output_path` (ending in ".webp") from the frames and records the
// outcome in `record`. Errors of the frames themselves escape to the caller.
void _generate_webp_animation(RunContext& context, const AnimationFrameSource& frames,
                              const std::filesystem::path& output_path, InputMetadata& record,
                              std::int64_t total_frame_bytes);

}  // namespace vistrel
