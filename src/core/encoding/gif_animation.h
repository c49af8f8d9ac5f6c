// The animated GIF writer: the size-fitting search with colour counts as its
// steps, every frame quantised to its own palette on the worker threads and
// streamed to disk in order.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/encoding/animation_frame_source.h"
#include "core/records/input_metadata.h"
#include "core/records/processing_settings.h"

namespace vistrel {

struct RunContext;
struct AnimationFormat;

inline constexpr int GIF_SITE_COLOR_STEPS[] = {256, 192, 128};
inline constexpr int GIF_DEFAULT_COLOR_STEPS[] = {256};

// What the GIF search says and stores: colour counts as its steps.
const AnimationFormat& gif_format();

// The alpha at or below which a GIF pixel is transparent: the setting
// clamped to 0..254.
int _get_gif_alpha_threshold(const ProcessingSettings& settings);

// Writes `output_path` (ending in ".gif") from the frames and records the
// outcome in `record`. Errors of the frames themselves (a file that no
// longer decodes) escape to the caller.
void _generate_gif_animation(RunContext& context, const AnimationFrameSource& frames,
                             const std::filesystem::path& output_path, InputMetadata& record,
                             std::int64_t total_frame_bytes);

}  // namespace vistrel
