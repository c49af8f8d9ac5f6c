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
  EXPECT_EQ(events[0].text, "Folder Not Found|Could not find the output folder:\nNot set");
  EXPECT_EQ(events[1].key, "msg.folder_not_found_title|msg.folder_not_found_body");
}

#ifdef __linux__
// A stand-in for the desktop's opener that writes down what it was given.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto script = bin.path() / "xdg-open";
    testing::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + (bin.path() / "args").string() +
                                    ".tmp\"\n/bin/mv \"" + (bin.path() / "args").string() + ".tmp\" \"" +
                                    (bin.path() / "args").string() + "\"\n");
    ::chmod(script.c_str(), 0755);
    env.set("PATH", bin.path().string());
  }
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
  const auto folder = target.path() / "a b; $(touch x) 'c'";
  std::filesystem::create_directories(folder);
  RecordingReporter reporter;
  EXPECT_TRUE(open_folder(folder.string(), reporter));
  EXPECT_EQ(wait_for_args(), "1\n" + folder.string() + "\n");
  EXPECT_TRUE(reporter.events().empty());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "x"));
}

TEST_F(FakeOpener, AnOpenerThatCannotStartShowsTheErrorBox) {
  env.set("PATH", (target.path() / "no-such-bin").string());
  RecordingReporter reporter;
  EXPECT_FALSE(open_folder(target.path().string(), reporter));
  const auto events = reporter.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, "msg.folder_open_error_title|msg.folder_open_error_body");
  EXPECT_NE(events[0].text.find("xdg-open"), std::string::npos);
}
#endif

}  // namespace
}  // namespace vistrel
