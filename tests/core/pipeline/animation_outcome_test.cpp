// The seam between an input's record and its animation job: what the run's
// settings and the record put into the job, and what comes back into the record.
#include "core/pipeline/animation_outcome.h"

#include "../encoding/animation_fixture.h"
#include "core/imaging/animated_image_reader.h"
#include "core/pipeline/run_context.h"
#include "pipeline_fixture.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// The record is filled by hand instead of by an extraction, so a test controls what the job sees.
// The context is built with the fixture, before a test body changes settings or stop, so the tests
// rely on it seeing those later changes.
struct RecordAnimation : testing::PipelineFixture {
  RunContext context = make_context();
  InputMetadata record;
  // Running total of the written PNG sizes, to be compared with the record's own total.
  // write_frames adds to it, so it must be zeroed before a second round.
  std::int64_t frame_bytes = 0;

  RecordAnimation() {
    record.is_animation_output = true;
    // Ten frames a second with no frame skipped. The override cases ask for 20 and 12, so a result
    // equal to those cannot have come from the source rate.
    record.source_fps = 10.0;
    record.frame_interval = 1;
  }

  void write_frames(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      // The index follows five literal zeros, so names have six digits, and sort in order, for
      // counts up to ten. The frames share the folder the animation is written to.
      const fs::path path = context.final_output_path / ("frame_00000" + std::to_string(i) + ".png");
      cv::imwrite(path.string(), testing::colour_frame(i));
      frame_bytes += static_cast<std::int64_t>(fs::file_size(path));
      paths.push_back(path.string());
    }
    record.set_paths(paths);
  }
};

TEST_F(RecordAnimation, AStillRecordComesBackUnchanged) {
  write_frames(3);
  record.is_animation_output = false;
  record.output_format = OutputFormat::png;
  generate_record_animation(context, record, "animation");
  EXPECT_FALSE(record.animation_path);
  EXPECT_FALSE(record.animation_fps_override);
  EXPECT_FALSE(record.animation_fps);
  EXPECT_TRUE(reporter.events().empty());
  // Still three entries: the frames were neither removed nor joined by an animation.
  EXPECT_EQ(std::distance(fs::directory_iterator(context.final_output_path), fs::directory_iterator()), 3);
}

// The settings' overrides and the record's limits reach the writer, and each
// value the writer kept lands in its own field of the record.
TEST_F(RecordAnimation, TheRecordHoldsWhatTheJobGaveBack) {
  struct Case {
    OutputFormat record_format;  // the record's, not the settings'
    const char* settings_format;
    const char* extension;
    int fps;
    // 1000 / fps in whole milliseconds: 1000 / 20 = 50, and 1000 / 12 = 83.3 is kept as 83.
    int duration_ms;
    std::optional<int> colors;
    std::optional<int> quality;
    // Also decides whether the case sets the record's site limits at all.
    std::optional<int> max_width;
    double scale;
  };
  const Case cases[] = {
      {OutputFormat::gif, "jpg", "gif", 20, 50, 32, std::nullopt, 32, 0.5},
      {OutputFormat::webp, "gif", "webp", 12, 83, std::nullopt, 95, std::nullopt, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    // A new record keeps the GIF case's site limits and results out of the WebP case. The four
    // frame files are overwritten under the same names.
    record = InputMetadata{};
    record.is_animation_output = true;
    record.source_fps = 10.0;
    record.frame_interval = 1;
    frame_bytes = 0;
    write_frames(4);
    record.output_format = c.record_format;
    settings.output_format = *output_format_from_name(c.settings_format);
    // Both formats' quality settings are set in both cases. The GIF must then report colours alone
    // and the WebP quality alone, so a value taken from the wrong format shows up.
    settings.gif_colors = 32;
    settings.webp_quality = 95;
    settings.gif_fps = settings.webp_fps = c.fps;
    if (c.max_width) {
      record.site_optimize_mode = true;
      record.animation_size_limit_mb = 1.0;
      record.max_width = c.max_width;
    }

    generate_record_animation(context, record, "clip");

    const fs::path out = context.final_output_path / (std::string("clip.") + c.extension);
    EXPECT_EQ(record.animation_path, out.string());
    EXPECT_FALSE(record.animation_aborted);
    EXPECT_FALSE(record.animation_error);
    EXPECT_EQ(record.animation_fps_override, c.fps);
    EXPECT_EQ(record.animation_fps, c.fps);
    EXPECT_EQ(record.animation_frame_duration_ms, c.duration_ms);
    EXPECT_EQ(record.animation_frame_count, 4);
    ASSERT_TRUE(record.animation_quality);
    EXPECT_EQ(record.animation_quality->colors, c.colors);
    EXPECT_EQ(record.animation_quality->quality, c.quality);
    EXPECT_EQ(record.animation_quality->scale, c.scale);
    EXPECT_EQ(record.animation_quality->frame_count, 4);
    EXPECT_EQ(record.frames_total_size_bytes, frame_bytes);
    EXPECT_EQ(record.animation_size_bytes, static_cast<std::int64_t>(fs::file_size(out)));
    EXPECT_DOUBLE_EQ(*record.animation_size_mb, *record.animation_size_bytes / 1048576.0);
    // The file is read back because the record could agree with itself and still not match what
    // was written. Frames are 64 wide, so a scale of 0.5 must give 32 columns.
    const auto reader = open_animated_image(out);
    EXPECT_EQ(reader->frame_count(), 4);
    EXPECT_EQ(reader->frame_duration_ms(0), c.duration_ms);
    EXPECT_EQ(reader->seek(0).cols, static_cast<int>(64 * c.scale));
  }
}

TEST_F(RecordAnimation, AStopIsRecordedAsAnAbortWithoutAPath) {
  write_frames(3);
  record.output_format = OutputFormat::gif;
  // Set before the call, so the job meets the stop at its first check and has no finished file to
  // name.
  stop = true;
  generate_record_animation(context, record, "animation");
  EXPECT_TRUE(record.animation_aborted);
  EXPECT_FALSE(record.animation_path);
  EXPECT_TRUE(record.frames_total_size_bytes);  // of the frames checked before the stop
  EXPECT_FALSE(record.animation_quality);
}

}  // namespace
}  // namespace vistrel
