/*
 * Runs extract_frames_from_video on short generated videos and checks three results against each
 * other: the returned record, the image files it lists and the lines the reporter collected. A
 * test fills in the fixture's settings, builds a context over them and extracts; indices_of then
 * tells from the written files which source frames were taken. The fixture's settings, reporter
 * and stop flag are shared by the runs inside one test, so a test that extracts more than once
 * uses a new output folder, and a new reporter where the log of one run must be judged alone.
 */
#include "core/pipeline/video_extraction.h"

#include <sys/resource.h>

#include <csignal>

#include "core/pipeline/frame_extraction.h"
#include "core/platform/file_bytes.h"
#include "core/platform/paths.h"
#include "pipeline_fixture.h"

namespace vistrel {
namespace {

using testing::PipelineFixture;
using testing::VideoRecipe;
namespace fs = std::filesystem;

using VideoExtraction = PipelineFixture;

// At 30 fps an interval of 1 s is a step of 30 frames, so 300 frames give 300 / 30 = 10 files.
// File numbers count the outputs, not the source frames: frame_000009 holds source frame 270.
TEST_F(VideoExtraction, EverySecondOfA300FrameVideo) {
  const auto path = video("clip.avi", {.frames = 300, .fps = 30.0});
  settings.interval_unit = IntervalUnit::time;
  settings.frame_interval_value = "1";
  auto context = make_context();
  const auto record = extract_frames_from_video(context, path.string(), "clip");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->frame_interval, 30);
  EXPECT_EQ(record->estimated, 10);
  EXPECT_EQ(record->extracted, 10);
  EXPECT_EQ(record->total_frames, 300);
  EXPECT_DOUBLE_EQ(*record->duration, 10.0);
  EXPECT_EQ(indices_of(record->paths), (std::vector<int>{0, 30, 60, 90, 120, 150, 180, 210, 240, 270}));
  EXPECT_EQ(file_names(record->paths).front(), "frame_000000.jpg");
  EXPECT_EQ(file_names(record->paths).back(), "frame_000009.jpg");
  EXPECT_FALSE(record->frame_limit);
  EXPECT_EQ(reporter.log_lines().front(),
            "Video settings: actual FPS 30.00 / extraction interval 30 frame(s) / output 10 frame(s).");
  EXPECT_FALSE(reporter.logged("log.limit_summary"));
  EXPECT_FALSE(reporter.logged("log.frame_processing_finished"));
  // The bar ends full.
  const auto progress = reporter.of_kind(testing::ReportEvent::Kind::progress);
  // Progress is measured in source frames read, 300, not in the 10 files written.
  EXPECT_EQ(progress.front().maximum, 300.0);
  EXPECT_EQ(progress.back().value, 300.0);
}

TEST_F(VideoExtraction, IntervalRules) {
  const auto path = video("clip.avi", {.frames = 12, .fps = 29.97});
  struct Case {
    const char* text;
    const char* unit;
    long long step;
    bool warned;
  };
  // A fraction is cut off, not rounded: 2.9 frames become 2, and 0.5 s at 29.97 fps is 14.985, so
  // 14. A positive value that falls below one frame is raised to 1 without a warning; text, zero,
  // negative values and nan also give 1 but are warned about.
  const Case cases[] = {
      {"abc", "frame", 1, true}, {"0", "frame", 1, true},   {"-1", "time", 1, true},
      {"nan", "frame", 1, true}, {"0.5", "frame", 1, false}, {"2.9", "frame", 2, false},
      {"0.5", "time", 14, false}, {"1e9", "frame", 1000000000, false},
  };
  for (const auto& c : cases) {
    // A reporter per case keeps a warning from an earlier case from counting for this one.
    testing::RecordingReporter fresh(Language::en);
    settings.frame_interval_value = c.text;
    settings.interval_unit = std::string_view(c.unit) == "time" ? IntervalUnit::time : IntervalUnit::frame;
    RunContext context(settings, fresh, stop);
    context.final_output_path = dir / (std::string("frames_") + c.unit + c.text);
    fs::create_directories(context.final_output_path);
    const auto record = extract_frames_from_video(context, path.string(), "clip");
    ASSERT_TRUE(record) << c.text;
    EXPECT_EQ(record->frame_interval, c.step) << c.text;
    EXPECT_EQ(fresh.logged("log.invalid_interval_input"), c.warned) << c.text;
    // Frame 0 is always taken, so the count is the quotient rounded up: 12 frames at step 14 give
    // 25 / 14 = 1, and at step 2 give 13 / 2 = 6.
    EXPECT_EQ(record->extracted, (12 + c.step - 1) / c.step) << c.text;
  }
  EXPECT_EQ(interval_step("0.01", IntervalUnit::time, 30.0), 1);
}

// The smallest step that keeps 1000 frames within 350 is 3, since a step of 2 would leave 500.
// Frames 0, 3, ... 999 make 334. The interval of 100 would have given 10, which shows that it
// plays no part.
TEST_F(VideoExtraction, SiteLimitSetsTheStepAndIgnoresTheInterval) {
  const auto path = video("long.avi", {.frames = 1000, .fps = 30.0, .size = {48, 32}});
  settings.fps_mode = FPS_MODE_SITE_OPTIMIZE;
  settings.site_preset_key = "x_twitter";
  settings.output_format = OutputFormat::gif;
  settings.frame_interval_value = "100";
  auto context = make_context();
  const auto record = extract_frames_from_video(context, path.string(), "long");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->frame_interval, 3);
  EXPECT_EQ(record->estimated, 334);
  EXPECT_EQ(record->extracted, 334);
  EXPECT_EQ(record->frame_limit, 350);
  EXPECT_EQ(record->explicit_frame_limit, 350);
  EXPECT_TRUE(record->site_optimize_mode);
  EXPECT_EQ(file_names(record->paths).front(), "frame_000000.png");  // intermediates of an animation
  // Each intermediate is recorded as written, so that the animation need not decode it again to know it loads.
  ASSERT_EQ(record->written_frames.size(), record->paths.size());
  for (const std::string& frame : {record->paths.front(), record->paths.back()}) {
    const WrittenFrame& written = record->written_frames.at(frame);
    const std::vector<unsigned char> bytes = *read_file_bytes(path_from_text(frame));
    EXPECT_EQ(written.size_bytes, bytes.size());
    // The digest must match the bytes on disk, so it has to be taken from the encoded file, not
    // from the pixels.
    EXPECT_EQ(written.digest, digest_of_frame_bytes(bytes));
    EXPECT_EQ(cv::Size(written.width, written.height), cv::imread(frame).size());
  }
  EXPECT_TRUE(reporter.logged("log.limit_summary"));
  EXPECT_FALSE(reporter.logged("log.invalid_interval_input"));
}

// Three frames more than the limit of 5000 are enough to tell stopping from running out:
// frames_read must stay at 5000, not reach 5003.
TEST_F(VideoExtraction, SoftLimitStopsReadingWithFramesLeft) {
  const auto path = video("many.avi", {.frames = 5003, .fps = 60.0, .size = {48, 16},
                                       .frame = [](int i) { return testing::index_frame(i, {48, 16}); }});
  settings.output_format = OutputFormat::webp;
  auto context = make_context();
  const auto record = extract_frames_from_video(context, path.string(), "many");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->extracted, 5000);
  EXPECT_TRUE(record->reached_limit);
  EXPECT_EQ(record->frames_read, 5000);
  const auto lines = reporter.log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Soft limit: reached 5000 frame(s); stopping processing."),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Frame processing finished (processed 5000)."), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Processing... frame 5000."), lines.end());
}

TEST_F(VideoExtraction, FileNamesFollowTheInputNameOption) {
  const auto path = video("clip.avi", {.frames = 4});
  settings.use_video_name = true;
  settings.output_format = OutputFormat::png;
  auto context = make_context();
  auto record = extract_frames_from_video(context, path.string(), "clip");
  EXPECT_EQ(file_names(record->paths), (std::vector<std::string>{"clip_000000.png", "clip_000001.png",
                                                                   "clip_000002.png", "clip_000003.png"}));
  // The context built above follows this change, so the second run needs only a new folder.
  settings.fps_mode = FPS_MODE_FINAL_FRAME;
  context.final_output_path = dir / "final";
  fs::create_directories(context.final_output_path);
  record = extract_frames_from_video(context, path.string(), "clip");
  EXPECT_EQ(file_names(record->paths), (std::vector<std::string>{"clip_final.png"}));
  EXPECT_EQ(indices_of(record->paths), (std::vector<int>{3}));
  // In this mode the step is the whole length of the clip, 4 frames, which fits an estimate of one
  // output.
  EXPECT_EQ(record->frame_interval, 4);
  EXPECT_EQ(record->estimated, 1);
}

TEST_F(VideoExtraction, TruncatedVideoFallsBackAndStopsAfterTenFailedReads) {
  const auto path = video("cut.avi", {.frames = 30});
  fs::resize_file(path, fs::file_size(path) * 7 / 10);

  auto context = make_context();
  auto record = extract_frames_from_video(context, path.string(), "cut");
  ASSERT_TRUE(record);
  EXPECT_GT(record->extracted, 0);
  EXPECT_LT(record->extracted, 30);
  EXPECT_TRUE(reporter.logged("log.frame_read_errors_exceeded"));
  EXPECT_TRUE(reporter.logged("log.frame_processing_finished"));
  // The count doubles as the position of the last readable frame, plus one. That holds only while
  // the default settings take every frame.
  const auto readable = record->extracted;

  settings.fps_mode = FPS_MODE_FINAL_FRAME;
  testing::RecordingReporter final_reporter(Language::en);
  RunContext final_context(settings, final_reporter, stop);
  final_context.final_output_path = dir / "final";
  fs::create_directories(final_context.final_output_path);
  record = extract_frames_from_video(final_context, path.string(), "cut");
  ASSERT_TRUE(record);
  EXPECT_EQ(indices_of(record->paths), (std::vector<int>{readable - 1}));
  EXPECT_EQ(final_reporter.log_lines().at(1),
            "Failed to read the final frame; using previous frame " + std::to_string(readable - 1) + ".");
}

TEST_F(VideoExtraction, UnusableInputsGiveNothing) {
  testing::write_file(dir / "notes.mp4", "this is not a video");
  auto context = make_context();
  EXPECT_FALSE(extract_frames_from_video(context, (dir / "notes.mp4").string(), "notes"));
  // Checked before the missing file is tried, because that run would share this reporter.
  EXPECT_EQ(reporter.log_keys(), (std::vector<std::string>{"log.error_video_open_failed", "log.video_open_reason"}));
  EXPECT_EQ(reporter.log_lines().at(1), "Reason: moov atom not found");
  EXPECT_FALSE(extract_frames_from_video(context, (dir / "missing.mp4").string(), "missing"));
}

TEST_F(VideoExtraction, StopEndsReadingAndKeepsWhatWasWritten) {
  const auto path = video("clip.avi", {.frames = 60});
  // Raises the stop flag from inside the progress report, so the stop lands at a known frame
  // rather than depending on timing. The pointer must be set before extraction starts.
  struct StopAfterProgress : testing::RecordingReporter {
    std::atomic<bool>* stop;
    void _set_progress(std::optional<double> value, std::optional<double> maximum) override {
      RecordingReporter::_set_progress(value, maximum);
      if (value && *value >= 20) *stop = true;
    }
  } stopping;
  stopping.stop = &stop;
  RunContext context(settings, stopping, stop);
  context.final_output_path = dir / "frames";
  fs::create_directories(context.final_output_path);
  const auto record = extract_frames_from_video(context, path.string(), "clip");
  ASSERT_TRUE(record);
  // The flag goes up at progress 20 and no 21st frame is written, so it is looked at between
  // frames.
  EXPECT_EQ(record->extracted, 20);
  EXPECT_TRUE(stopping.logged("log.frame_extraction_stopped"));
  EXPECT_TRUE(stopping.logged("log.frame_processing_finished"));
}

TEST_F(VideoExtraction, CropKeepsTheMiddleBand) {
  const auto path = video("bars.avi", {.frames = 3, .size = {96, 64}});
  auto context = make_context();
  // A quarter off the top and a quarter off the bottom take 16 rows each from 64, leaving 32; the
  // width stays 96.
  const auto record = extract_frames_from_video(context, path.string(), "bars", CropInfo{0.25, 0.25, 0.0, 0.0});
  ASSERT_TRUE(record);
  const cv::Mat first = cv::imread(record->paths[0]);
  EXPECT_EQ(first.size(), cv::Size(96, 32));
  EXPECT_EQ(indices_of(record->paths), (std::vector<int>{0, 1, 2}));
}

// A file-size limit below the size of a frame file makes every write fail the
// way a full disk does.
TEST_F(VideoExtraction, AWriteFailureIsLoggedOnceAndMarksTheRecord) {
  const auto path = video("clip.avi", {.frames = 5});
  auto context = make_context();
  // By default this signal ends the process when a write passes the limit. Ignored, the write
  // itself fails and the extraction can report it. The clip is made earlier, while files may still
  // grow.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit tiny = old;
  // Only the soft limit is lowered; with the hard limit untouched, the old value can be put back.
  tiny.rlim_cur = 200;
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  const auto record = extract_frames_from_video(context, path.string(), "clip");
  ::setrlimit(RLIMIT_FSIZE, &old);
  // The limit is restored before this check, since a failed ASSERT leaves the test at once.
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->paths.empty());
  EXPECT_TRUE(record->write_errors);
  // Five failed writes add one save error between them, not five.
  EXPECT_EQ(reporter.log_keys().size(), 3u);  // summary, the save error, no frames
  EXPECT_EQ(reporter.log_keys()[1], "log.image_save_error");
  EXPECT_TRUE(fs::is_empty(context.final_output_path));  // no half-written files
}

}  // namespace
}  // namespace vistrel
