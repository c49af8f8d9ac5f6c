// The pause in which the user may edit or delete an animation's intermediate
// frames before it is built, and the reconciliation afterwards.
#pragma once

#include <string>
#include <vector>

#include "core/records/input_metadata.h"

namespace vistrel {

struct RunContext;

// Shows the pause for the context's output folder; returns when the user continues.
void prompt_intermediate_edit(RunContext& context, const InputMetadata& record);

// Keeps the record's frame files that still exist, in their order (added or
// renamed files are not picked up), warns about missing ones, and returns them.
std::vector<std::string> _validate_intermediate_frames(RunContext& context, InputMetadata& record);

}  // namespace vistrel
