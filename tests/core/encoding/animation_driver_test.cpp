#include "core/encoding/animation_driver.h"

#include <gtest/gtest.h>

#include "animation_fixture.h"
#include "core/imaging/animated_image_reader.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::ReportEvent;

// A reporter that runs an action when a given line is logged.
class TriggerReporter : public testing::RecordingReporter {
 public:
  void log_result(std::string_view message, std::optional<std::string_view> key, const TextArgs& args) override {
    RecordingReporter::log_result(message, key, args);
    if (key && *key == trigger_key && action) action();
  }
  std::string trigger_key;
  std::function<void()> action;
};

struct AnimationDriver : testing::AnimationFixture {
  std::vector<ReportEvent> progress_changes() const { return reporter.of_kind(ReportEvent::Kind::progress_busy); }
};

TEST_F(AnimationDriver, AStillOutputRecordComesBackUnchanged) {
  write_frames(3);
  record.is_animation_output = false;
  record.output_format = "png";
  generate_animation(context, record, "animation");
  EXPECT_FALSE(record.animation_path);
  EXPECT_TRUE(reporter.events().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(context.final_output_path), fs::directory_iterator()), 3);
}

TEST_F(AnimationDriver, UnreadableFramesAreLoggedAndLeftOut) {
  const auto paths = write_frames(10);
  testing::write_file(paths[3], "not an image");
  testing::write_file(paths[7], "");
  std::int64_t total = 0;
  for (const auto& p : paths) total += static_cast<std::int64_t>(fs::file_size(p));

  generate_animation(context, record, "clip");

  const fs::path out = context.final_output_path / "clip.gif";
  ASSERT_EQ(record.animation_path, out.string());
  EXPECT_EQ(open_animated_image(out)->frame_count(), 8);
  EXPECT_EQ(record.frames_total_size_bytes, total);
  EXPECT_EQ(record.animation_size_bytes, static_cast<std::int64_t>(fs::file_size(out)));
  EXPECT_DOUBLE_EQ(*record.animation_size_mb, *record.animation_size_bytes / 1048576.0);
  EXPECT_FALSE(record.animation_error);

  std::vector<std::string> load_errors;
  for (const auto& e : reporter.of_kind(ReportEvent::Kind::log))
    if (e.key == "log.frame_load_error") load_errors.push_back(e.text.substr(0, e.text.find(" - ")));
  EXPECT_EQ(load_errors, (std::vector<std::string>{"Warning: Frame load error frame_00003.png",
                                                  "Warning: Frame load error frame_00007.png"}));
  EXPECT_EQ(reporter.log_lines().front(), "Starting animation render: GIF / 10 frame(s) / frame rate auto.");
  // Busy while working, then full.
  const auto progress = progress_changes();
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0].key, "on");
  EXPECT_EQ(progress[1].key, "off");
  EXPECT_EQ(progress[1].value, 10.0);
  EXPECT_EQ(progress[1].maximum, 10.0);
}

TEST_F(AnimationDriver, ACustomRateIsAnnouncedAndUsed) {
  write_frames(4);
  record.output_format = "webp";
  settings.webp_fps_mode = "custom";
  settings.webp_fps_value = 12;
  generate_animation(context, record, "animation");
  EXPECT_EQ(reporter.log_lines().front(),
            "Starting animation render: WEBP / 4 frame(s) / frame rate 12.00 fps (override).");
  EXPECT_EQ(record.animation_fps_override, 12);
  EXPECT_EQ(record.animation_frame_duration_ms, 83.0);
  const auto reader = open_animated_image(context.final_output_path / "animation.webp");
  EXPECT_EQ(reader->format(), AnimatedImageFormat::webp);
  EXPECT_EQ(reader->frame_duration_ms(0), 83);
}

TEST_F(AnimationDriver, AStopBeforeTheWriterLeavesNoFileAndNoPath) {
  write_frames(4);
  stop = true;
  generate_animation(context, record, "animation");
  EXPECT_TRUE(record.animation_aborted);
  EXPECT_FALSE(record.animation_path);
  EXPECT_FALSE(fs::exists(context.final_output_path / "animation.gif"));
  EXPECT_TRUE(reporter.logged("log.animation_generation_stopped"));
  EXPECT_FALSE(reporter.logged("log.gif_compression_success"));
  EXPECT_EQ(progress_changes().back().value, 0.0);
}

TEST_F(AnimationDriver, NoLoadableFrameMeansNoWriter) {
  const auto paths = write_frames(2);
  for (const auto& p : paths) testing::write_file(p, "junk");
  generate_animation(context, record, "animation");
  EXPECT_TRUE(reporter.logged("log.animation_frames_load_failed"));
  EXPECT_FALSE(fs::exists(context.final_output_path / "animation.gif"));
  EXPECT_FALSE(record.animation_aborted);
  EXPECT_EQ(progress_changes().back().value, 0.0);
}

TEST(AnimationDriverErrors, AnErrorInsideTheWriterIsStoredAndReported) {
  // A frame that loaded when the frames were counted but is gone when the
  // writer needs it.
  TriggerReporter reporter;
  testing::TempDir dir;
  ProcessingSettings settings;
  std::atomic<bool> stop{false};
  RunContext context(settings, reporter, stop);
  context.final_output_path = dir.path();
  InputMetadata record;
  record.is_animation_output = true;
  record.output_format = "gif";
  record.site_optimize_mode = true;
  record.animation_size_limit_mb = 15;
  record.explicit_frame_limit = 350;
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    paths.push_back((dir / ("f" + std::to_string(i) + ".png")).string());
    cv::imwrite(paths.back(), testing::colour_frame(i));
  }
  record.set_paths(paths);
  reporter.trigger_key = "log.gif_initial_scale";
  reporter.action = [&] { fs::remove(paths[1]); };

  generate_animation(context, record, "animation");

  ASSERT_TRUE(record.animation_error);
  EXPECT_NE(record.animation_error->find("f1.png"), std::string::npos) << *record.animation_error;
  EXPECT_TRUE(reporter.logged("log.animation_generation_failed"));
  EXPECT_TRUE(reporter.logged("log.animation_file_missing"));
  EXPECT_FALSE(fs::exists(dir / "animation.gif"));
  EXPECT_FALSE(record.animation_aborted);
  EXPECT_EQ(reporter.of_kind(ReportEvent::Kind::progress_busy).back().value, 0.0);
}

TEST_F(AnimationDriver, CleanupCountsOnlyWhatItDeleted) {
  const auto paths = write_frames(3);
  context.extracted_images = paths;
  fs::remove(paths[0]);
  EXPECT_EQ(_cleanup_animation_frames(context, record), 2);
  EXPECT_EQ(reporter.log_lines().back(), "Removed 2 sequential image(s).");
  EXPECT_TRUE(record.paths.empty());
  EXPECT_EQ(record.extracted, 0);
  EXPECT_TRUE(context.extracted_images.empty());

  record.set_paths(paths);
  const auto lines = reporter.log_lines().size();
  EXPECT_EQ(_cleanup_animation_frames(context, record), 0);
  EXPECT_EQ(reporter.log_lines().size(), lines);
  EXPECT_TRUE(record.paths.empty());
}

}  // namespace
}  // namespace vistrel
