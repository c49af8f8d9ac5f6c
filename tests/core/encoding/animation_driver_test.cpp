/*
 * Runs generate_animation from start to finish on small PNG frames in a temporary folder, then
 * compares the returned result, the file on disk and the events the reporter recorded. Tests on
 * the shared fixture write their frames first, then damage files or change settings, and build the
 * job after that, because job() picks up the paths and settings as they stand. One test does
 * without the fixture, as it needs a reporter that deletes a frame in the middle of the run. The
 * last test calls the deletion of intermediate frames directly and checks its count and its log
 * line.
 */
#include "core/encoding/animation_driver.h"

#include <gtest/gtest.h>

#include "animation_fixture.h"
#include "core/imaging/animated_image_reader.h"
#include "core/platform/file_bytes.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::ReportEvent;

// A reporter that runs an action when a given line is logged.
class TriggerReporter : public testing::RecordingReporter {
 public:
  // The base class records the line before the action runs, so the trigger line is in the log
  // whatever the action does. The action runs inside the logging call, which places it at an exact
  // point of the run, and it runs again each time the key is logged.
  void log_result(std::string_view message, std::optional<std::string_view> key, const TextArgs& args) override {
    RecordingReporter::log_result(message, key, args);
    if (key && *key == trigger_key && action) action();
  }
  std::string trigger_key;
  std::function<void()> action;
};

// Both ends of a run show up as progress_busy events. In the runs checked here the last one
// carries the final bar value: the frame count after a success, 0 when no file came out.
struct AnimationDriver : testing::AnimationFixture {
  std::vector<ReportEvent> progress_changes() const { return reporter.of_kind(ReportEvent::Kind::progress_busy); }
};

TEST_F(AnimationDriver, UnreadableFramesAreLoggedAndLeftOut) {
  write_frames(10);
  testing::write_file(paths[3], "not an image");
  testing::write_file(paths[7], "");
  // Summed after the two files are overwritten, so the total includes the 12 bytes of the false
  // image and the 0 bytes of the empty one. The result must report this same sum, although those
  // two frames never reach the animation.
  std::int64_t total = 0;
  for (const auto& p : paths) total += static_cast<std::int64_t>(fs::file_size(p));

  const AnimationResult result = generate_animation(job("gif", "clip"));

  const fs::path out = folder / "clip.gif";
  ASSERT_EQ(result.path, out);
  EXPECT_EQ(open_animated_image(out)->frame_count(), 8);
  EXPECT_EQ(result.frames_total_size_bytes, total);
  EXPECT_EQ(result.size_bytes, static_cast<std::int64_t>(fs::file_size(out)));
  EXPECT_DOUBLE_EQ(*result.size_mb, *result.size_bytes / 1048576.0);
  EXPECT_FALSE(result.error);

  // Each text is cut at " - " so that the comparison covers the file name and not the reason that
  // follows. Comparing whole vectors also fixes the order: frame 3 is reported before frame 7.
  std::vector<std::string> load_errors;
  for (const auto& e : reporter.of_kind(ReportEvent::Kind::log))
    if (e.key == "log.frame_load_error") load_errors.push_back(e.text.substr(0, e.text.find(" - ")));
  EXPECT_EQ(load_errors, (std::vector<std::string>{"Warning: Frame load error frame_00003.png",
                                                  "Warning: Frame load error frame_00007.png"}));
  // The opening line counts the 10 frames handed in, not the 8 that could be read.
  EXPECT_EQ(reporter.log_lines().front(), "Starting animation render: GIF / 10 frame(s) / frame rate auto.");
  // Busy while working, then full.
  const auto progress = progress_changes();
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0].key, "on");
  EXPECT_EQ(progress[1].key, "off");
  // The bar ends at 10 of 10 although the file holds 8 frames: unreadable frames count as handled.
  EXPECT_EQ(progress[1].value, 10.0);
  EXPECT_EQ(progress[1].maximum, 10.0);
}

// A file that still holds what the run wrote is taken as written, without
// decoding it (the recorded size below is not the file's, and the canvas
// follows the record); a file changed since, as a user may do during the
// pause, is decoded and, unreadable now, left out.
TEST_F(AnimationDriver, FramesStillAsTheRunWroteThemAreTakenAsWrittenAndChangedOnesAreDecoded) {
  write_frames(4);
  // The record is keyed by the same path strings the job carries. It is filled before paths[2] is
  // overwritten, so for that file the stored size and digest describe the old bytes and no longer
  // match.
  WrittenFrames written;
  for (const std::string& frame : paths) {
    const std::vector<unsigned char> bytes = *read_file_bytes(frame);
    written[frame] = {.size_bytes = bytes.size(), .digest = digest_of_frame_bytes(bytes), .width = 64, .height = 48};
  }
  // The first frame's file is still 64x48, so a 32x24 canvas can come from the record alone.
  // Decoding the file would give 64x48 and fail the test.
  written[paths[0]].width = 32;
  written[paths[0]].height = 24;
  testing::write_file(paths[2], "not an image any more");
  AnimationJob generation = job("gif", "clip");
  // The job holds a pointer to the local map, so the map has to outlive the generate_animation
  // call.
  generation.written_frames = &written;

  const AnimationResult result = generate_animation(generation);

  ASSERT_TRUE(result.path);
  const auto animation = open_animated_image(*result.path);
  EXPECT_EQ(animation->frame_count(), 3);
  EXPECT_EQ(animation->canvas_size(), cv::Size(32, 24));
  const std::vector<std::string> keys = reporter.log_keys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "log.frame_load_error"), 1);
}

TEST_F(AnimationDriver, ACustomRateIsAnnouncedAndUsed) {
  write_frames(4);
  // Differs from the fixture's 10 fps source rate, so a run that ignored the override would show
  // 10 here.
  settings.frame_rate.fps_override = 12;
  const AnimationResult result = generate_animation(job("webp"));
  EXPECT_EQ(reporter.log_lines().front(),
            "Starting animation render: WEBP / 4 frame(s) / frame rate 12.00 fps (override).");
  EXPECT_EQ(result.fps, 12.0);
  ASSERT_TRUE(result.fitted);
  EXPECT_EQ(result.fitted->fps, 12.0);
  // 1000 ms / 12 is 83.33, stored as whole milliseconds: 83. The reported rate stays at 12.0 and
  // is not recalculated from the rounded duration.
  EXPECT_EQ(result.fitted->frame_duration_ms, 83);
  const auto reader = open_animated_image(folder / "animation.webp");
  EXPECT_EQ(reader->format(), AnimatedImageFormat::webp);
  EXPECT_EQ(reader->frame_duration_ms(0), 83);
}

TEST_F(AnimationDriver, AStopBeforeTheWriterLeavesNoFileAndNoPath) {
  write_frames(4);
  // Set before the run starts, so the stop is already pending at the first check. The result must
  // then be marked aborted, with no path and no file, and the bar goes back to 0.
  stop = true;
  const AnimationResult result = generate_animation(job("gif"));
  EXPECT_TRUE(result.aborted);
  EXPECT_FALSE(result.path);
  EXPECT_FALSE(fs::exists(folder / "animation.gif"));
  EXPECT_TRUE(reporter.logged("log.animation_generation_stopped"));
  EXPECT_FALSE(reporter.logged("log.gif_compression_success"));
  EXPECT_EQ(progress_changes().back().value, 0.0);
}

TEST_F(AnimationDriver, NoLoadableFrameMeansNoWriter) {
  write_frames(2);
  // The files exist but cannot be decoded. This end is told apart from a stop by aborted staying
  // false, while the bar still returns to 0.
  for (const auto& p : paths) testing::write_file(p, "junk");
  const AnimationResult result = generate_animation(job("gif"));
  EXPECT_TRUE(reporter.logged("log.animation_frames_load_failed"));
  EXPECT_FALSE(fs::exists(folder / "animation.gif"));
  EXPECT_FALSE(result.aborted);
  EXPECT_EQ(progress_changes().back().value, 0.0);
}

TEST(AnimationDriverErrors, AnErrorInsideTheWriterIsStoredAndReported) {
  // A frame that loaded when the frames were counted but is gone when the
  // writer needs it.
  TriggerReporter reporter;
  testing::TempDir dir;
  ThreadPool pool;
  std::atomic<bool> stop{false};
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    paths.push_back((dir / ("f" + std::to_string(i) + ".png")).string());
    cv::imwrite(paths.back(), testing::colour_frame(i));
  }
  // The planner logs this key while it works out the starting scale, before frames are written. It
  // needs a size limit to do so: with no limits it logs nothing, and the frame would never be
  // deleted.
  reporter.trigger_key = "log.gif_initial_scale";
  reporter.action = [&] { fs::remove(paths[1]); };

  AnimationSettings settings;
  settings.limits.site_optimize_mode = true;
  settings.limits.size_limit_mb = 15;
  // A frame limit without width or height caps makes the attempts shrink the resolution and keep
  // the frame count, so f1.png is needed from the first attempt on.
  settings.limits.explicit_frame_limit = 350;
  settings.frame_rate.extracted = 3;

  const AnimationResult result = generate_animation({.frame_paths = paths,
                                                     .output_path = dir / "animation.gif",
                                                     .format = OutputFormat::gif,
                                                     .settings = settings,
                                                     .reporter = reporter,
                                                     .pool = pool,
                                                     .stop = stop});

  ASSERT_TRUE(result.error);
  // The stored error has to name the file that vanished, so the user can tell which frame was
  // lost.
  EXPECT_NE(result.error->find("f1.png"), std::string::npos) << *result.error;
  EXPECT_TRUE(reporter.logged("log.animation_generation_failed"));
  EXPECT_TRUE(reporter.logged("log.animation_file_missing"));
  EXPECT_FALSE(fs::exists(dir / "animation.gif"));
  EXPECT_FALSE(result.aborted);
  EXPECT_EQ(reporter.of_kind(ReportEvent::Kind::progress_busy).back().value, 0.0);
}

TEST_F(AnimationDriver, CleanupCountsOnlyWhatItDeleted) {
  write_frames(3);
  // One file is gone beforehand, so 3 paths give a count of 2: a missing file is neither an error
  // nor a deletion.
  fs::remove(paths[0]);
  EXPECT_EQ(_cleanup_animation_frames(reporter, paths), 2);
  EXPECT_EQ(reporter.log_lines().back(), "Removed 2 sequential image(s).");
  EXPECT_FALSE(fs::exists(paths[1]));

  // The second call finds nothing to delete and must add no log line, not even one that says 0.
  const auto lines = reporter.log_lines().size();
  EXPECT_EQ(_cleanup_animation_frames(reporter, paths), 0);
  EXPECT_EQ(reporter.log_lines().size(), lines);
}

}  // namespace
}  // namespace vistrel
