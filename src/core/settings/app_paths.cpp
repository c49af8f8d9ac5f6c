/*
 * Works out where a run keeps its settings, output and resources. The locations are first laid out
 * around one base folder, then changed for an installed copy or an unwritable folder.
 */
#include "core/settings/app_paths.h"

#include "core/platform/app_identity.h"
#include "core/platform/files.h"
#include "core/platform/paths.h"
#include "core/platform/user_paths.h"

namespace fs = std::filesystem;

namespace vistrel {

AppPaths app_paths_in(const fs::path& base_folder) {
  AppPaths paths;
  paths.base_folder = absolute_normal_path(base_folder);
  paths.default_output_folder = paths.base_folder / "output";
  paths.settings_path = paths.base_folder / SETTINGS_FILENAME;
  paths.resource_folder = paths.base_folder;
  return paths;
}

AppPaths resolve_app_paths(const fs::path& executable) {
  const fs::path base = executable.empty() ? fs::current_path() : executable.parent_path();
  AppPaths paths = app_paths_in(base);
  // The error_code overloads return false on failure instead of throwing, so a failed look-up
  // counts as absent.
  std::error_code ec;
  // An executable in /usr/bin looks for its resources in /usr/share/vistrel.
  const fs::path installed_resources = paths.base_folder.parent_path() / "share" / "vistrel";
  const bool installed = !fs::exists(paths.base_folder / "app.ico", ec) && fs::is_directory(installed_resources, ec);
  if (installed) {
    paths.resource_folder = installed_resources;
    paths.settings_path = platform::user_config_dir() / SETTINGS_FILENAME;
    paths.default_output_folder = platform::user_pictures_dir() / APP_NAME;
  } else if (!platform::is_directory_writable(paths.base_folder)) {
    // Just the settings move here; the output default stays under the base folder.
    paths.settings_path = platform::user_config_dir() / SETTINGS_FILENAME;
  }
  return paths;
}

}  // namespace vistrel
