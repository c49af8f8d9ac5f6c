// Everything one video or animation input goes through, from its own output
// folder to its result.
#pragma once

#include <filesystem>
#include <string>

#include "core/records/process_result.h"

namespace vistrel {

class Reporter;
struct RunContext;

// A frame or still that could not be written (a full disk, lost permissions)
// ends its input as failed: says so and gives the failure.
ProcessResult _write_error_failure(Reporter& reporter);

// Creates the input's own fresh folder in the base output folder (announcing
// it, and a changed name), makes it the context's output folder and returns
// its name.
std::string create_input_folder(RunContext& context, const std::string& preferred_name);

// Never throws: every error becomes a log line, an error box and a failure.
ProcessResult process_one_video(RunContext& context, const std::filesystem::path& input_path);

}  // namespace vistrel
