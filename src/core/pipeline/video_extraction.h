// Extracting the frames of one video: the chosen frames written as numbered
// stills (or PNG intermediates of an animation), or only its final frame.
#pragma once

#include <optional>
#include <filesystem>
#include <string>

#include "core/pipeline/crop_choice.h"
#include "core/records/processing_settings.h"
#include "core/records/input_metadata.h"

namespace vistrel {

struct RunContext;
struct DuplicateContext;

// Writes into the context's `final_output_path`, taking only the frames of
// the range set for the video, if any. Returns the input's metadata record
// (possibly with no paths), or nothing when the video cannot be used.
// `crop` was chosen before (the caller announced it); `duplicates` is absent
// when duplicate removal is off.
std::optional<InputMetadata> extract_frames_from_video(RunContext& context, const std::filesystem::path& video_path,
                                                       const std::string& base_name, const AppliedCrop& crop = {},
                                                       DuplicateContext* duplicates = nullptr);

}  // namespace vistrel
