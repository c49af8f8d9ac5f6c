/*
 * Checks how a folder is opened in the desktop's file manager. A path that is empty or does not
 * exist ends in a message box. On Linux a small script takes the place of the real opener, found
 * through a replaced PATH, and writes its arguments to a file that the tests wait for and read.
 * The openers are tried in a fixed order: xdg-open, gio, then the function supplied by the front
 * end.
 */
#include "core/inputs/open_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "support/env_guard.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::EnvGuard;
using testing::RecordingReporter;
using testing::TempDir;

TEST(OpenFolder, MissingOrEmptyPathShowsTheNotFoundBox) {
  TempDir dir;
  RecordingReporter reporter;
  EXPECT_FALSE(open_folder("", reporter));
  EXPECT_FALSE(open_folder((dir.path() / "gone").string(), reporter));
  const auto events = reporter.events();
  ASSERT_EQ(events.size(), 2u);
  // An empty path is shown as "Not set" in the text of the box.
  EXPECT_EQ(events[0].text, "Folder Not Found|Could not find the output folder:\nNot set");
  EXPECT_EQ(events[1].key, "msg.folder_not_found_title|msg.folder_not_found_body");
}

#ifdef __linux__
// A stand-in for the desktop's opener that writes down what it was given.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto script = bin.path() / "xdg-open";
    // The script writes the argument count and then one argument per line. It fills a temporary
    // file and renames it, so that a waiting test does not read half of the output. /bin/mv needs
    // its full path because PATH will hold nothing but the script's folder.
    testing::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + (bin.path() / "args").string() +
                                    ".tmp\"\n/bin/mv \"" + (bin.path() / "args").string() + ".tmp\" \"" +
                                    (bin.path() / "args").string() + "\"\n");
    ::chmod(script.c_str(), 0755);
    env.set("PATH", bin.path().string());
  }
  // The opener runs as a separate process and may still be writing when open_folder returns. The
  // wait is limited to 200 steps of 10 ms, about two seconds.
  std::string wait_for_args() {
    for (int i = 0; i < 200 && !std::filesystem::exists(bin.path() / "args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return testing::read_file(bin.path() / "args");
  }
  TempDir bin;
  TempDir target;
  EnvGuard env;
};

TEST_F(FakeOpener, HandsThePathOverAsOneArgumentWithoutAShell) {
  // A shell would split this name at the blanks and the semicolon and would run the touch command.
  // The count of 1 and the missing file "x" show that none of that happened.
  const auto folder = target.path() / "a b; $(touch x) 'c'";
  std::filesystem::create_directories(folder);
  RecordingReporter reporter;
  EXPECT_TRUE(open_folder(folder.string(), reporter));
  EXPECT_EQ(wait_for_args(), "1\n" + folder.string() + "\n");
  EXPECT_TRUE(reporter.events().empty());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "x"));
}

// Without xdg-open, GLib's gio opens the folder; without either, the front
// end's own way; the error box comes only when that fails too, naming every
// opener that could not be started.
TEST_F(FakeOpener, MissingOpenersFallBackToGioThenToTheFrontEnd) {
  // The same script under its new name now records two arguments, "open" and the folder.
  std::filesystem::rename(bin.path() / "xdg-open", bin.path() / "gio");
  RecordingReporter reporter;
  EXPECT_TRUE(open_folder(target.path().string(), reporter));
  EXPECT_EQ(wait_for_args(), "2\nopen\n" + target.path().string() + "\n");
  EXPECT_TRUE(reporter.events().empty());

  // PATH names a folder that does not exist, so neither opener can be started.
  env.set("PATH", (target.path() / "no-such-bin").string());
  std::vector<std::filesystem::path> handed;
  // Builds a front end opener with a fixed result. `works` is captured by value because the inner
  // function outlives this call, while `handed` is shared so that the calls can be counted.
  const auto front_end = [&](bool works) {
    return [&handed, works](const std::filesystem::path& folder) {
      handed.push_back(folder);
      return works;
    };
  };
  EXPECT_TRUE(open_folder(target.path().string(), reporter, front_end(true)));
  EXPECT_EQ(handed, std::vector<std::filesystem::path>{target.path()});
  EXPECT_TRUE(reporter.events().empty());

  for (const bool with_front_end : {false, true}) {
    SCOPED_TRACE(with_front_end ? "the front end fails too" : "no front end");
    reporter.clear();
    // A default FolderOpener is empty and stands for a front end that offers no way of its own.
    EXPECT_FALSE(open_folder(target.path().string(), reporter, with_front_end ? front_end(false) : FolderOpener()));
    const auto events = reporter.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, "msg.folder_open_error_title|msg.folder_open_error_body");
    EXPECT_NE(events[0].text.find("xdg-open: No such file or directory"), std::string::npos) << events[0].text;
    EXPECT_NE(events[0].text.find("gio: No such file or directory"), std::string::npos) << events[0].text;
  }
}
#endif

}  // namespace
}  // namespace vistrel
