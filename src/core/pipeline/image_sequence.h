// The images of one image sequence turned into one animated GIF or WebP.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/crop_info.h"
#include "core/records/process_result.h"

namespace vistrel {

struct RunContext;

// The paths of the list that exist and are images, in natural order.
std::vector<std::string> _image_sequence_sources(const std::vector<std::string>& paths);

// The folder the images share (when they share one), else the first image's
// name + "_sequence", else "image_sequence".
std::string _get_image_sequence_base_name(const std::vector<std::string>& naturally_sorted_images);

// The key under which a run keeps a sequence's metadata record.
std::string image_sequence_record_key(const std::vector<std::string>& naturally_sorted_images);

// Writes the images as numbered PNG frames into the context's output folder.
// Returns the frames and whether the limit stopped it, or nothing when the
// images differ in size (the frames prepared so far are then deleted).
std::pair<std::optional<std::vector<std::string>>, bool> _prepare_image_sequence_frames(
    RunContext& context, const std::vector<std::string>& image_paths, std::optional<int> frame_limit,
    const CropInfo& crop);

// Never throws: an unexpected error becomes a log line and a failure.
ProcessResult process_image_sequence(RunContext& context, const std::vector<std::string>& image_paths);

}  // namespace vistrel
