// Showing a folder in the system's file manager, with the error boxes the user sees.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace vistrel {

class Reporter;

// How a front end opens a folder itself when no opener program could be
// started; true when the desktop took it.
using FolderOpener = std::function<bool(const std::filesystem::path& folder)>;

// True when the folder was handed to the file manager: through the
// platform's opener programs, else through `fallback`. An empty path or one
// that is not an existing folder, and a failure of every way to open it,
// are shown as error boxes (which wait for the user) and give false.
bool open_folder(std::string_view path, Reporter& reporter, const FolderOpener& fallback = {});

}  // namespace vistrel
