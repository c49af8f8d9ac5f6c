/*
 * Checks what happens to paths dropped on the window or named on the command line. Real files and
 * folders are made in a temporary directory, sorted by kind, and handed to a recorder that stands
 * in for the input list. A second recorder, the reporter, keeps the log lines and boxes, so a test
 * can compare both what was added and what the user was told. Videos and images cannot be added
 * together, and the tests pin down how missing, unsupported and mixed paths are reported for each
 * origin.
 */
#include "core/inputs/dropped_paths.h"

#include <gtest/gtest.h>

#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using Paths = std::vector<std::string>;
using testing::RecordingReporter;
using testing::TempDir;
using testing::write_file;

// What a drop handed to the input list.
struct Recorder {
  Paths videos, images;
  std::string video_dir, image_dir;
  int accept = -1;  // entries the list "adds"; -1: all of them
  // The callbacks hold `this`, so the recorder has to outlive the targets and stay where it is. A
  // callback replaces what was recorded before, so a list shows the last call. The number returned
  // is what the list claims to have added, which may differ from the number of paths offered.
  DropTargets targets() {
    return {[this](const Paths& p) { videos = p; return accept < 0 ? static_cast<int>(p.size()) : accept; },
            [this](const Paths& p) { images = p; return accept < 0 ? static_cast<int>(p.size()) : accept; },
            [this](const std::string& d) { video_dir = d; }, [this](const std::string& d) { image_dir = d; }};
  }
};

class DroppedPathsTest : public ::testing::Test {
 protected:
  // Creates the missing parent folders too, so "clips/a b.mp4" needs no call to folder() first.
  // The content is a bare "x", which is enough because these tests sort files by name and place.
  std::string make(const std::string& name) {
    const auto path = dir.path() / name;
    std::filesystem::create_directories(path.parent_path());
    write_file(path, "x");
    return path.string();
  }
  std::string folder(const std::string& name) {
    std::filesystem::create_directories(dir.path() / name);
    return (dir.path() / name).string();
  }
  TempDir dir;
  RecordingReporter reporter;
  Recorder list;
};

TEST_F(DroppedPathsTest, FoldersExpandOneLevelInNaturalOrder) {
  const std::string shots = folder("shots");
  make("shots/f10.png");
  make("shots/F2.PNG");
  make("shots/notes.txt");
  make("shots/deeper/f1.png");  // not searched
  const SupportedFiles files = _collect_supported_files_from_folder(shots, reporter);
  EXPECT_EQ(files.images, (Paths{shots + "/F2.PNG", shots + "/f10.png"}));
  EXPECT_TRUE(files.media.empty());

  // Only subfolders hold supported files: the folder counts as unsupported.
  const DroppedPaths sorted = sort_dropped_paths({folder("only_sub"), make("only_sub/inner/a.mp4")}, reporter);
  EXPECT_EQ(sorted.unsupported, Paths{(dir.path() / "only_sub").string()});
  EXPECT_EQ(sorted.media, Paths{(dir.path() / "only_sub/inner/a.mp4").string()});
}

TEST_F(DroppedPathsTest, UnreadableFolderIsLoggedAndGivesNothing) {
  const SupportedFiles files = _collect_supported_files_from_folder((dir.path() / "gone").string(), reporter);
  EXPECT_TRUE(files.media.empty() && files.images.empty());
  // Asserted, not just expected, because the next line reads the first log line.
  ASSERT_EQ(reporter.log_keys(), Paths{"log.drag_drop_unexpected_error"});
  // rfind with position 0 tests for a prefix; the rest of the message depends on the system.
  EXPECT_EQ(reporter.log_lines()[0].rfind("Unexpected drag and drop error: ", 0), 0u);
}

TEST_F(DroppedPathsTest, MediaWithAMissingPath) {
  const std::string clip = make("clips/a b.mp4");
  // One path is missing, one is padded with blanks and one is nothing but blanks. The padding is
  // trimmed before the file is looked up, and the blank entry is passed over without being
  // counted, so the log speaks of 1 missing path and not 2.
  add_dropped_paths({(dir.path() / "missing.mp4").string(), "  " + clip + " ", "   "}, reporter, list.targets());
  EXPECT_EQ(list.videos, Paths{clip});
  EXPECT_EQ(list.video_dir, (dir.path() / "clips").string());
  EXPECT_EQ(reporter.log_keys(), (Paths{"log.drag_drop_missing_paths", "log.drag_drop_added"}));
  EXPECT_EQ(reporter.log_lines(),
            (Paths{"Skipped 1 missing path(s) from drag and drop.", "Added 1 file(s) from drag and drop."}));
}

// A single video among three images is enough to refuse the whole drop, with no attempt to go by
// the majority.
TEST_F(DroppedPathsTest, MixedKindsAddNothing) {
  const std::string mixed = folder("mixed");
  for (const char* name : {"1.png", "2.png", "3.png", "clip.mp4"}) make(std::string("mixed/") + name);
  add_dropped_paths({mixed}, reporter, list.targets());
  EXPECT_TRUE(list.videos.empty() && list.images.empty());
  EXPECT_EQ(reporter.log_keys(), Paths{"log.drag_drop_mixed"});
}

TEST_F(DroppedPathsTest, ImagesFromAFolderAndTheAddedCount) {
  const std::string seq = folder("seq");
  make("seq/b.png");
  make("seq/a.jpg");
  list.accept = 0;  // the user declined to replace the list, or all were listed
  add_dropped_paths({seq}, reporter, list.targets());
  EXPECT_EQ(list.images, (Paths{seq + "/a.jpg", seq + "/b.png"}));
  EXPECT_EQ(list.image_dir, seq);
  // Two paths were offered, but the line reports the 0 that the list returned.
  EXPECT_EQ(reporter.log_lines(), Paths{"Added 0 file(s) from drag and drop."});
}

TEST_F(DroppedPathsTest, UnsupportedAndOnlyMissing) {
  // An empty folder is treated like a file of an unsupported kind: both lead to one log line and
  // an information box.
  add_dropped_paths({make("readme.txt"), folder("empty")}, reporter, list.targets());
  EXPECT_EQ(reporter.log_keys(), Paths{"log.drag_drop_invalid"});
  const auto events = reporter.events();
  ASSERT_EQ(events.back().kind, testing::ReportEvent::Kind::box_info);
  EXPECT_EQ(events.back().key, "msg.unsupported_title|msg.unsupported_body");

  // A reporter gathers events over its whole life, so each further drop in this test gets its own.
  RecordingReporter only_missing;
  add_dropped_paths({(dir.path() / "nope").string()}, only_missing, list.targets());
  EXPECT_EQ(only_missing.log_keys(), (Paths{"log.drag_drop_missing_paths", "log.drag_drop_none"}));

  RecordingReporter nothing;
  add_dropped_paths({}, nothing, list.targets());
  EXPECT_EQ(nothing.log_keys(), Paths{"log.drag_drop_none"});
}

TEST_F(DroppedPathsTest, ACommandLineNamesWhatItSkipsAndSaysWhereTheFilesCameFrom) {
  const std::string missing = (dir.path() / "missing.mp4").string();
  const std::string notes = make("notes.txt");
  const std::string clip = make("a.mp4");
  // From the command line each skipped path gets its own warning, where a drag and drop gives just
  // a count.
  add_dropped_paths({missing, notes, clip}, reporter, list.targets(), AddedPathsOrigin::command_line);
  EXPECT_EQ(list.videos, Paths{clip});
  EXPECT_EQ(reporter.log_lines(), (Paths{"Warning: Skipped, it does not exist: " + missing,
                                         "Warning: Skipped, not a supported video, animation, or image: " + notes,
                                         "Added 1 video/animation file(s) from the command line."}));

  // A mix adds nothing, and names which of the given paths brought which kind.
  const std::string frames = folder("frames");
  make("frames/f1.png");
  make("frames/f2.png");
  RecordingReporter mixed;
  Recorder untouched;
  add_dropped_paths({frames, clip, notes}, mixed, untouched.targets(), AddedPathsOrigin::command_line);
  EXPECT_TRUE(untouched.videos.empty() && untouched.images.empty());
  // The message names the folder as it was given, not the two images found in it. The unsupported
  // file is still warned about first, although nothing is added in the end.
  EXPECT_EQ(mixed.log_lines(),
            (Paths{"Warning: Skipped, not a supported video, animation, or image: " + notes,
                   "Nothing was added: videos/animations and images cannot share the list (videos/animations: " +
                       clip + "; images: " + frames + ")."}));

  RecordingReporter only_missing;
  add_dropped_paths({missing}, only_missing, list.targets(), AddedPathsOrigin::command_line);
  EXPECT_EQ(only_missing.log_keys(), (Paths{"log.command_line_missing_path", "log.command_line_none"}));
}

TEST_F(DroppedPathsTest, AFailingListIsLoggedNotRaised) {
  DropTargets targets = list.targets();
  // Replaces one callback and leaves the others recording. The exception has to be caught inside
  // add_dropped_paths; if it escaped, the test would fail before the log is compared.
  targets.add_videos_to_list = [](const Paths&) -> int { throw std::runtime_error("list broke"); };
  add_dropped_paths({make("a.mp4")}, reporter, targets);
  EXPECT_EQ(reporter.log_lines(), Paths{"Unexpected drag and drop error: list broke"});
}

}  // namespace
}  // namespace vistrel
