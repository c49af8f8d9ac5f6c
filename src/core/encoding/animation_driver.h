// Turning an input's intermediate PNG frames into its one animation file.
#pragma once

#include <string>

#include "core/records/input_metadata.h"

namespace vistrel {

struct RunContext;

// Fills the record's animation fields (path, size, error, abort) from one
// generation; a record that is not for animation output comes back unchanged.
void generate_animation(RunContext& context, InputMetadata& record, const std::string& base_name);

// Deletes the record's frame files (ignoring any that cannot be deleted),
// empties its paths and the run's current frame list; returns how many were
// deleted, logging the count unless `suppress_log`.
int _cleanup_animation_frames(RunContext& context, InputMetadata& record, bool suppress_log = false);

}  // namespace vistrel
