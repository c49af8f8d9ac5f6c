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

// settings.ini sits beside the executable; when that folder cannot be written
// (an installed build), it lives in the per-user configuration folder instead,
// so that settings still persist. Resources sit beside the executable in a
// build tree, and in ../share/vistrel when installed.
AppPaths resolve_app_paths(const std::filesystem::path& executable);

// The same locations for a given base folder, settings.ini inside it; for tests
// and for running from a chosen folder.
AppPaths app_paths_in(const std::filesystem::path& base_folder);

}  // namespace vistrel
