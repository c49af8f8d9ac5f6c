/*
 * Checks which program open_folder starts to show a folder and what it reports when none can be
 * started. The test of empty and missing paths is built on each platform; the others are for Linux
 * and point PATH at a temporary folder, so that a shell script in it is found under the opener's
 * name. The script writes its arguments to a file, and the test waits for that file before it
 * compares the text.
 */
#include "core/platform/open_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace vistrel::platform {
namespace {

using testing::EnvGuard;
using testing::TempDir;

TEST(OpenFolder, AMissingOrEmptyPathIsNotHandedOver) {
  TempDir dir;
  EXPECT_EQ(open_folder("").outcome, FolderOpening::not_a_folder);
  EXPECT_EQ(open_folder(dir.path() / "gone").outcome, FolderOpening::not_a_folder);
}

#ifdef __linux__
// A stand-in for the desktop's opener that writes down what it was given.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto script = bin.path() / "xdg-open";
    // The script writes the argument count, then one argument per line. It fills args.tmp first
    // and renames it, so a reader that sees args sees it whole. mv needs its full path because
    // PATH holds just this folder when the script runs.
    testing::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + (bin.path() / "args").string() +
                                    ".tmp\"\n/bin/mv \"" + (bin.path() / "args").string() + ".tmp\" \"" +
                                    (bin.path() / "args").string() + "\"\n");
    ::chmod(script.c_str(), 0755);
    env.set("PATH", bin.path().string());
  }
  std::string wait_for_args() {
    // Polls up to 200 times 10 ms, about two seconds, so the script may finish after open_folder
    // has returned.
    for (int i = 0; i < 200 && !std::filesystem::exists(bin.path() / "args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return testing::read_file(bin.path() / "args");
  }
  TempDir bin;
  TempDir target;
  EnvGuard env;
};

TEST_F(FakeOpener, HandsThePathOverAsOneArgumentWithoutAShell) {
  // A shell would split this name at the spaces and the semicolon and run touch, leaving a file x
  // in the current folder.
  const auto folder = target.path() / "a b; $(touch x) 'c'";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(open_folder(folder).outcome, FolderOpening::opened);
  EXPECT_EQ(wait_for_args(), "1\n" + folder.string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "x"));
}

// Without xdg-open, GLib's gio opens the folder; without either, the front
// end's own way; the failure comes only when that fails too, naming every
// opener that could not be started.
TEST_F(FakeOpener, MissingOpenersFallBackToGioThenToTheFrontEnd) {
  std::filesystem::rename(bin.path() / "xdg-open", bin.path() / "gio");
  EXPECT_EQ(open_folder(target.path()).outcome, FolderOpening::opened);
  // gio takes the subcommand open before the path, hence a count of 2.
  EXPECT_EQ(wait_for_args(), "2\nopen\n" + target.path().string() + "\n");

  // A folder that does not exist as the whole PATH makes both programs impossible to find.
  env.set("PATH", (target.path() / "no-such-bin").string());
  std::vector<std::filesystem::path> handed;
  const auto front_end = [&](bool works) {
    return [&handed, works](const std::filesystem::path& folder) {
      handed.push_back(folder);
      return works;
    };
  };
  EXPECT_EQ(open_folder(target.path(), front_end(true)).outcome, FolderOpening::opened);
  EXPECT_EQ(handed, std::vector<std::filesystem::path>{target.path()});

  for (const bool with_front_end : {false, true}) {
    SCOPED_TRACE(with_front_end ? "the front end fails too" : "no front end");
    const FolderOpenResult result = open_folder(target.path(), with_front_end ? front_end(false) : FolderOpener());
    EXPECT_EQ(result.outcome, FolderOpening::failed);
    EXPECT_NE(result.error.find("xdg-open: No such file or directory"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("gio: No such file or directory"), std::string::npos) << result.error;
  }
}
#endif

}  // namespace
}  // namespace vistrel::platform
