// Extracting the frames of an animated GIF or WebP input, like a video's:
// sampled, cropped, deduplicated and written as numbered stills (or PNG
// intermediates of an animation), or only its final frame.
#pragma once

#include <optional>
#include <filesystem>
#include <string>

#include "core/records/crop_info.h"
#include "core/records/input_metadata.h"

namespace vistrel {

struct DuplicateContext;
struct RunContext;

// Writes into the context's `final_output_path`, taking only the frames of
// the range set for the file, if any. With `manual_crop` the given
// crop is the user's and is announced; otherwise letterbox detection runs when
// the option is on. Nothing when the file cannot be used.
std::optional<InputMetadata> extract_frames_from_gif_webp(RunContext& context, const std::filesystem::path& path,
                                                          const std::string& video_base_name,
                                                          DuplicateContext* duplicates,
                                                          const std::optional<CropInfo>& crop, bool manual_crop);

}  // namespace vistrel
