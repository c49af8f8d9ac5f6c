/*
 * Checks how separate images become one animation: their order, names, limit, size check and
 * duplicate removal. The prepared frames are temporary and are gone once the animation exists, so
 * run turns on the editing pause and uses its callback to note their names and the index painted
 * into each. After the run, the tests compare those notes with the output folder and the log. The
 * index matters because prepared files are renumbered and their names no longer tell which input
 * they hold.
 */
#include "core/pipeline/image_sequence.h"

#include <opencv2/imgcodecs.hpp>

#include "core/sites/site_settings.h"
#include "pipeline_fixture.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::index_frame;

struct ImageSequence : testing::PipelineFixture {
  // Writes frame<i>.png for i in [first, last] into `folder`, each showing its index.
  std::vector<std::string> images(const std::string& folder, int first, int last, cv::Size size = {48, 16}) {
    fs::create_directories(dir / folder);
    std::vector<std::string> paths;
    for (int i = first; i <= last; ++i) {
      const auto path = dir / folder / ("frame" + std::to_string(i) + ".png");
      cv::imwrite(path.string(), index_frame(i, size));
      paths.push_back(path.string());
    }
    return paths;
  }
  // The prepared frames are looked at during the editing pause, before the
  // animation replaces them.
  std::vector<std::string> prepared_names;
  // The indices read from the pixels, in the order of the prepared names. Filled by the pause
  // callback, so a run that fails before the pause leaves it empty.
  std::vector<int> prepared;
  ProcessResult run(const std::vector<std::string>& paths) {
    settings.pause_after_animation = true;
    // Must be set before processing starts. It captures this, since the results go into the
    // fixture's fields.
    reporter.on_intermediate_edit = [this](const fs::path& folder) {
      std::vector<std::string> frames;
      for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("image_sequence_", 0) == 0) frames.push_back(entry.path().string());
      // A directory is listed in no particular order; sorting the zero-padded names restores the
      // frame order.
      std::sort(frames.begin(), frames.end());
      prepared_names = file_names(frames);
      prepared = indices_of(frames);
    };
    RunContext context(settings, reporter, stop);
    return process_image_sequence(context, {paths.begin(), paths.end()});
  }
};

TEST_F(ImageSequence, NaturalOrderAndTheFolderAsBaseName) {
  std::vector<std::string> paths = images("walk", 1, 10);
  // Reversed, so the input order cannot pass by chance. With ten images a plain text sort would
  // fail too, putting frame10 before frame2.
  std::reverse(paths.begin(), paths.end());
  settings.output_format = OutputFormat::jpg;
  settings.use_video_name = true;
  EXPECT_EQ(run(paths).status, PROCESS_RESULT_SUCCESS);
  EXPECT_EQ(prepared, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(prepared_names.back(), "image_sequence_000009.png");
  EXPECT_TRUE(fs::exists(dir / "out" / "walk" / "walk.gif"));
  // The prepared frames are removed once the GIF is made.
  EXPECT_FALSE(fs::exists(dir / "out" / "walk" / "image_sequence_000000.png"));
  const auto lines = reporter.log_lines();
  EXPECT_EQ(lines[0], "Image sequence input supports GIF or WebP output only; switched to GIF.");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Creating animation from 10 image(s)."), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Prepared 10 image(s) for animation."), lines.end());
  // The switch to GIF holds for the run alone; the caller's choice is left as it was.
  EXPECT_EQ(settings.output_format, OutputFormat::jpg);
}

TEST_F(ImageSequence, BaseNames) {
  const auto a = images("one", 1, 1)[0];
  const auto b = images("two", 2, 2)[0];
  // Images from different folders have no common folder name, so the first file's stem is used
  // with a suffix. A single image takes its folder's name, and an empty list a constant one.
  EXPECT_EQ(_get_image_sequence_base_name({a, b}), "frame1_sequence");
  EXPECT_EQ(_get_image_sequence_base_name({a}), "one");
  EXPECT_EQ(_get_image_sequence_base_name({}), "image_sequence");
}

TEST_F(ImageSequence, FrameLimitTakesTheFirstImages) {
  settings.fps_mode = FPS_MODE_SITE_OPTIMIZE;
  settings.site_preset_key = "manual";
  settings.manual_limits = parse_manual_limits({.frame_limit = "3"});
  settings.output_format = OutputFormat::webp;
  run(images("seq", 1, 5));
  // The limit cuts the list after the third image instead of picking images spread over all five.
  EXPECT_EQ(prepared, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(fs::exists(dir / "out" / "seq" / "animation.webp"));
  EXPECT_TRUE(reporter.logged("log.image_sequence_limit_reached"));
  const auto lines = reporter.log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Site limit: using the first 3 image(s); skipping remaining 2 image(s)."),
            lines.end());
}

TEST_F(ImageSequence, ASizeMismatchDeletesWhatWasPrepared) {
  auto paths = images("mixed", 1, 2);
  // The third image is 64 wide where the first two are 48, so the mismatch appears after two
  // frames have been prepared.
  paths.push_back(images("mixed", 3, 3, {64, 16})[0]);
  EXPECT_EQ(run(paths).status, PROCESS_RESULT_FAILED);
  // Those two are deleted, but the output folder itself stays.
  EXPECT_TRUE(fs::is_empty(dir / "out" / "mixed"));
  const auto lines = reporter.log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Warning: Image size mismatch frame3.png (64x16); expected 48x16."),
            lines.end());
}

TEST_F(ImageSequence, AnUnreadableImageTakesNoNumber) {
  auto paths = images("gaps", 1, 10);
  // Overwrites a good image with text that cannot be decoded. Unlike a size mismatch, this skips
  // the one image and the run goes on.
  testing::write_file(paths[4], "broken");  // frame5.png
  run(paths);
  EXPECT_EQ(prepared, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10}));
  // Nine images remain, numbered 0 to 8 without a gap where the broken one was.
  EXPECT_EQ(prepared_names.back(), "image_sequence_000008.png");
  const auto keys = reporter.log_keys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "log.image_sequence_load_error"), 1);
}

TEST_F(ImageSequence, IdenticalImagesLeaveOneFrame) {
  fs::create_directories(dir / "same");
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    paths.push_back((dir / "same" / ("s" + std::to_string(i) + ".png")).string());
    // The same index is painted into all four, so the pictures match and differ in file name
    // alone; the first is kept and three are removed.
    cv::imwrite(paths.back(), index_frame(7));
  }
  settings.remove_duplicates_var = true;
  settings.similarity_threshold = 0;
  run(paths);
  EXPECT_EQ(prepared.size(), 1u);
  const auto lines = reporter.log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "✓ Duplicate removal finished: removed 3, kept 1"), lines.end());
}

}  // namespace
}  // namespace vistrel
