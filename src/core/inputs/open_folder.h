// Showing a folder in the system's file manager, with the error boxes the user sees.
#pragma once

#include <string_view>

namespace vistrel {

class Reporter;

// True when the folder was handed to the file manager. An empty path or one
// that is not an existing folder, and a failure to start the file manager,
// are shown as error boxes (which wait for the user) and give false.
bool open_folder(std::string_view path, Reporter& reporter);

}  // namespace vistrel
