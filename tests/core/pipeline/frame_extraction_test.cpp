/*
 * Makes disk writes fail on purpose and checks that extraction from a video, an animated GIF and
 * an image sequence reacts in the same way. The inputs are written first, at full size; then a
 * process-wide file size limit is held just for the extraction call and lifted before the results
 * are checked. A case has its own reporter, settings and output folder, so log counts and leftover
 * files belong to that case alone.
 */
#include "core/pipeline/frame_extraction.h"

#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "core/pipeline/gif_webp_extraction.h"
#include "core/pipeline/image_sequence.h"
#include "core/pipeline/video_extraction.h"
#include "pipeline_fixture.h"
#include "support/animation_files.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using FrameExtraction = testing::PipelineFixture;

// While it lives, writing a file beyond `bytes` fails the way a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process. Once it is ignored, the write call returns an error
    // instead, which is what the extraction code has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Starting from the old values keeps the hard limit as it was, so the destructor may raise the
    // soft limit again without privileges.
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

cv::Mat noise(int seed) {
  cv::Mat image(32, 32, CV_8UC3);
  // Random pixels hardly compress: 32 x 32 x 3 is 3072 bytes, so the PNG stays far above the
  // 100-byte limit. The seed makes a picture repeatable.
  cv::RNG(static_cast<std::uint64_t>(seed)).fill(image, cv::RNG::UNIFORM, 0, 256);
  return image;
}

// A file that cannot be written is a write error for every kind of input (an
// image sequence's frames included, never a load error): one line, and the
// input stops at once instead of failing frame after frame.
TEST_F(FrameExtraction, AFailedWriteEndsEveryKindOfInputAtOnce) {
  const fs::path video_path = video("clip.avi", {.frames = 4});
  testing::write_file(dir / "anim.gif", [] {
    testing::GifRecipe recipe{32, 32, {{0, 0, 0}, {250, 250, 250}}, 0, {}};
    for (int i = 0; i < 4; ++i) {
      testing::GifFrameRecipe frame;
      frame.width = frame.height = 32;
      frame.delay_cs = 10;
      // Adding i flips the parity of the whole sum, so consecutive frames are inverses of each
      // other. Pixel 5 gives 35 + 1 + i, which is colour 0 in frame 0 and colour 1 in frame 1.
      for (int p = 0; p < 32 * 32; ++p) frame.pixels.push_back(static_cast<std::uint8_t>((p * 7 + p / 5 + i) % 2));
      recipe.frames.push_back(frame);
    }
    const auto bytes = testing::write_gif(recipe);
    return std::string(bytes.begin(), bytes.end());
  }());
  std::vector<fs::path> images;
  for (int i = 0; i < 4; ++i) {
    images.push_back(dir / ("img" + std::to_string(i) + ".png"));
    cv::imwrite(images.back().string(), noise(i));
  }

  using Extract = std::function<std::optional<InputMetadata>(RunContext&)>;
  const Extract from_video = [&](RunContext& c) { return extract_frames_from_video(c, video_path.string(), "clip"); };
  const Extract from_animation = [&](RunContext& c) {
    return extract_frames_from_gif_webp(c, (dir / "anim.gif").string(), "anim", nullptr, std::nullopt, false);
  };
  struct Case {
    const char* kind;
    FpsMode fps_mode;
    Extract extract;
  };
  const Case cases[] = {
      {"video", FPS_MODE_NORMAL, from_video},
      {"animation", FPS_MODE_NORMAL, from_animation},
      {"image sequence", FPS_MODE_NORMAL, [&](RunContext& c) { return _prepare_image_sequence_frames(c, images); }},
      {"video final frame", FPS_MODE_FINAL_FRAME, from_video},
      {"animation final frame", FPS_MODE_FINAL_FRAME, from_animation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    testing::RecordingReporter fresh(Language::en);
    ProcessingSettings case_settings = settings;
    case_settings.fps_mode = c.fps_mode;
    RunContext context(case_settings, fresh, stop);
    // A folder per kind lets the emptiness check below see this case's files alone.
    context.final_output_path = dir / c.kind;
    fs::create_directories(context.final_output_path);
    std::optional<InputMetadata> record;
    {
      // The inner block ends the limit before the checks run; until then it applies to any file
      // this process writes.
      FileSizeLimit tiny(100);
      record = c.extract(context);
    }
    // A failed write still returns a record, with no paths and write_errors set, rather than no
    // record at all.
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->paths.empty());
    EXPECT_TRUE(record->write_errors);
    const auto keys = fresh.log_keys();
    // There are four frames to write, so carrying on after the first failure would log this line
    // more than once.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "log.image_save_error"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "log.image_sequence_load_error"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "log.frame_processing_error"), 0);
    EXPECT_TRUE(fs::is_empty(context.final_output_path));  // no half-written files
  }
}

}  // namespace
}  // namespace vistrel
