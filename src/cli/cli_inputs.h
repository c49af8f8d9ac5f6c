// The inputs named on the command line, turned into the run's input list the
// way the window's list would hold them.
#pragma once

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
// are put in natural order as the list keeps them. The manual crop, when
// given, is assigned to the resolved inputs. Returns the folders that held
// no file of the wanted kind.
std::vector<std::string> resolve_cli_inputs(CliOptions& options, Reporter& reporter);

}  // namespace vistrel::cli
