// Where settings.ini and the default output folder go: beside a copy run from
// its build folder, in the user's folders for an installed copy.
#include "core/settings/app_paths.h"

#include <gtest/gtest.h>

#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::TempDir;
using testing::write_file;

struct AppPathsFixture : ::testing::Test {
  TempDir dir;
  EnvGuard env;
  AppPathsFixture() {
    env.set("HOME", (dir / "home").string()).set("XDG_CONFIG_HOME", (dir / "config").string());
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "config");
  }
  // An executable at `relative` inside the temporary folder, with `app.ico` beside it when asked.
  fs::path executable(const std::string& relative, bool icon_beside) {
    const fs::path exe = dir / relative;
    fs::create_directories(exe.parent_path());
    write_file(exe, "x");
    if (icon_beside) write_file(exe.parent_path() / "app.ico", "x");
    return exe;
  }
};

TEST_F(AppPathsFixture, BuildFolderKeepsEverythingBesideTheExecutable) {
  const fs::path exe = executable("build/vistrel", true);
  fs::create_directories(dir / "share" / "vistrel");  // a share folder nearby changes nothing while app.ico is beside
  const AppPaths paths = resolve_app_paths(exe);
  EXPECT_EQ(paths.settings_path, dir / "build" / "settings.ini");
  EXPECT_EQ(paths.default_output_folder, dir / "build" / "output");
  EXPECT_EQ(paths.resource_folder, dir / "build");
}

TEST_F(AppPathsFixture, InstalledCopyUsesTheUserFolders) {
  struct Case {
    std::string user_dirs;  // content of user-dirs.dirs; empty: no such file
    bool pictures_exists;
    fs::path expected_output;  // relative to the temporary folder
  };
  const std::vector<Case> cases = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", false, "home/Bilder/Vistrel"},
      {"# comment\nXDG_PICTURES_DIR=\"/srv/pics\"\n", false, "/srv/pics/Vistrel"},
      {"", true, "home/Pictures/Vistrel"},
      {"", false, "home/Vistrel"},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", false, "home/Vistrel"},  // "$HOME/" turns the folder off
  };
  const fs::path exe = executable("usr/bin/vistrel", false);
  fs::create_directories(dir / "usr" / "share" / "vistrel");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_dirs);
    fs::remove(dir / "config" / "user-dirs.dirs");
    if (!c.user_dirs.empty()) write_file(dir / "config" / "user-dirs.dirs", c.user_dirs);
    fs::remove_all(dir / "home" / "Pictures");
    if (c.pictures_exists) fs::create_directories(dir / "home" / "Pictures");
    const AppPaths paths = resolve_app_paths(exe);
    // The executable's folder is writable here, as /usr/local/bin is for root: still the user's folder.
    EXPECT_EQ(paths.settings_path, dir / "config" / "vistrel" / "settings.ini");
    EXPECT_EQ(paths.default_output_folder, c.expected_output.is_absolute() ? c.expected_output : dir / c.expected_output);
    EXPECT_EQ(paths.resource_folder, dir / "usr" / "share" / "vistrel");
  }
}

}  // namespace
}  // namespace vistrel
