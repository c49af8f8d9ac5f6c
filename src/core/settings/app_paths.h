// The fixed locations of one program run, worked out once at start-up.
#pragma once

#include <filesystem>

namespace vistrel {

struct AppPaths {
  std::filesystem::path base_folder;            // the folder of the executable
  std::filesystem::path default_output_folder;  // base folder + "output"
  std::filesystem::path settings_path;          // settings.ini
  std::filesystem::path resource_folder;        // read-only resources such as app.ico
};

// A copy run from its build folder keeps settings.ini and the output folder
// beside the executable, falling back to the per-user configuration folder
// when that folder cannot be written. An installed copy (its resources in
// ../share/vistrel, no app.ico beside it) always uses the per-user folders:
// $XDG_CONFIG_HOME/vistrel/settings.ini, and outputs in Vistrel inside the
// user's pictures folder, since the executable's folder (/usr/bin) belongs to
// the system even when the user can write it.
AppPaths resolve_app_paths(const std::filesystem::path& executable);

// The same locations for a given base folder, settings.ini inside it; for tests
// and for running from a chosen folder.
AppPaths app_paths_in(const std::filesystem::path& base_folder);

}  // namespace vistrel
