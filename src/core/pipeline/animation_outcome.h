// The end of an input whose output is an animation, shared by videos,
// animated inputs and image sequences: the optional pause for editing the
// intermediate frames, then the animation and what became of it.
#pragma once

#include <string>

#include "core/encoding/animation_planner.h"
#include "core/records/input_metadata.h"
#include "core/records/process_result.h"

namespace vistrel {

struct RunContext;

// The site's name for messages: its label, or "Site".
std::string site_label_of(const InputMetadata& record);

// The limits the record's animation is fitted to.
AnimationLimits animation_limits_of(const InputMetadata& record);

// Builds the animation job from the run and the record, runs it and merges
// what it gave back into the record's animation fields; a record that is not
// for animation output comes back unchanged.
void generate_record_animation(RunContext& context, InputMetadata& record, const std::string& base_name);

// Shows the pause and keeps the frames that still exist afterwards. False,
// after the skip message, when none is left.
bool run_intermediate_edit_pause(RunContext& context, InputMetadata& record);

enum class SiteSizeCheck { report, skip };

// Generates the animation, removes the intermediate frames once the file
// exists (or the run was stopped) and reports the outcome; with
// SiteSizeCheck::report the size is compared with the site's limit.
ProcessResult finish_animation(RunContext& context, InputMetadata& record, const std::string& animation_base_name,
                               SiteSizeCheck site_size_check);

}  // namespace vistrel
