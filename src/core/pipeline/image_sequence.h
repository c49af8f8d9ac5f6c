// The images of one image sequence turned into one animated GIF or WebP.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/records/input_metadata.h"
#include "core/records/process_result.h"

namespace vistrel {

struct RunContext;

// The paths of the list that exist and are images, in natural order.
std::vector<std::filesystem::path> _image_sequence_sources(const std::vector<std::filesystem::path>& paths);

// The folder the images share (when they share one), else the first image's
// name + "_sequence", else "image_sequence".
std::string _get_image_sequence_base_name(const std::vector<std::filesystem::path>& naturally_sorted_images);

// The key under which a run keeps a sequence's metadata record.
std::string image_sequence_record_key(const std::vector<std::filesystem::path>& naturally_sorted_images);

// Writes the images, in natural order, as numbered PNG frames into the
// context's output folder, after choosing their crop, taking at most the
// frame limit's first ones. Returns their metadata record, or nothing when the
// images differ in size (the frames prepared so far are then deleted).
std::optional<InputMetadata> _prepare_image_sequence_frames(
    RunContext& context, const std::vector<std::filesystem::path>& naturally_sorted_images);

// Never throws: an unexpected error becomes a log line and a failure.
ProcessResult process_image_sequence(RunContext& context, const std::vector<std::filesystem::path>& image_paths);

}  // namespace vistrel
