// Animated GIF and WebP inputs: their average frame rate, and their frames
// sampled, cropped, deduplicated and written like a video's.
#pragma once

#include <optional>
#include <string>

#include "core/records/crop_info.h"
#include "core/records/input_metadata.h"

namespace vistrel {

class AnimatedImageReader;
class Reporter;
struct DuplicateContext;
struct RunContext;

inline constexpr double DEFAULT_ANIMATION_INPUT_FPS = 10.0;

// Frames without a usable duration count as 1000 / default_fps ms; the rate
// must come out between 1 and 120 fps, else the default is used (with a message).
double calculate_gif_webp_fps(const AnimatedImageReader& animation, int frame_count, Reporter& reporter,
                              double default_fps = DEFAULT_ANIMATION_INPUT_FPS);

// Writes into the context's `final_output_path`. With `manual_crop` the given
// crop is the user's and is announced; otherwise letterbox detection runs when
// the option is on. Nothing when the file cannot be used.
std::optional<InputMetadata> extract_frames_from_gif_webp(RunContext& context, const std::string& path,
                                                          const std::string& video_base_name,
                                                          DuplicateContext* duplicates,
                                                          const std::optional<CropInfo>& crop, bool manual_crop);

}  // namespace vistrel
