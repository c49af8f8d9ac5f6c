// The inputs named on the command line, turned into the run's input list the
// way the window's list would hold them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace vistrel {
class Reporter;
}

namespace vistrel::cli {

// A folder stands for the supported files directly inside it, in natural
// order, as when it is dropped on the window's list: its media files, or its
// images with --images. Equal paths count once, and the images of a sequence
// are put in natural order as the list keeps them. The manual crop and the
// range, when given, are assigned to the resolved inputs. Returns the folders
// that held no file of the wanted kind.
std::vector<std::string> resolve_cli_inputs(CliOptions& options, Reporter& reporter);

// The usage error of a range that holds no frame of any input, by what the
// files say of themselves; nothing when some input has frames there, or
// cannot be read before the run (it then fails alone, with its reason, as
// does every input the range misses among others it does not).
std::optional<std::string> range_outside_inputs(const CliOptions& options);

}  // namespace vistrel::cli
