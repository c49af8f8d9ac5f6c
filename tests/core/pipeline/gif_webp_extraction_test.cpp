/*
 * Checks extraction from animated GIF and WebP inputs: frame rate, sampling interval, duplicates,
 * alpha, cropping and unreadable files. The inputs are built in memory, and frame i is painted
 * grey level i, so reading a still back tells which source frame it came from. A test changes the
 * fixture's settings first, then calls extract, which makes a new context for the call, and
 * finally compares the record, the stills on disk and the log.
 */
#include "core/pipeline/gif_webp_extraction.h"

#include <opencv2/imgcodecs.hpp>

#include "core/analysis/duplicate_detection.h"
#include "core/imaging/animated_image_reader.h"
#include "core/pipeline/animated_image_source.h"
#include "pipeline_fixture.h"
#include "support/animation_files.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::GifFrameRecipe;
using testing::GifRecipe;

// A GIF of `count` 8 x 8 frames; frame i is filled with palette colour i % 200
// (grey level i % 200), with the given delays in hundredths of a second.
GifRecipe grey_gif(int count, std::vector<std::optional<int>> delays_cs = {}) {
  GifRecipe recipe;
  recipe.width = recipe.height = 8;
  // Palette index and grey level are the same number, so a pixel value can be read as a colour
  // directly.
  for (int c = 0; c < 256; ++c) recipe.global_map.push_back({std::uint8_t(c), std::uint8_t(c), std::uint8_t(c)});
  for (int i = 0; i < count; ++i) {
    GifFrameRecipe frame;
    frame.width = frame.height = 8;
    // 64 is 8 x 8 pixels. The remainder keeps the index inside the 256 colours, but frames 200
    // apart look alike, so a grey level identifies a frame just within the first 200.
    frame.pixels.assign(64, static_cast<std::uint8_t>(i % 200));
    // A short list of delays is repeated: three delays over six frames are used twice each. An
    // empty list gives 10 hundredths, which is 10 fps.
    frame.delay_cs = delays_cs.empty() ? std::optional<int>(10) : delays_cs[static_cast<std::size_t>(i) % delays_cs.size()];
    recipe.frames.push_back(frame);
  }
  return recipe;
}

// Averaging the picture and rounding to the nearest level absorbs small JPEG errors, so the result
// can be compared exactly.
int grey_of(const std::string& path) { return static_cast<int>(cv::mean(cv::imread(path, cv::IMREAD_GRAYSCALE))[0] + 0.5); }

struct GifWebpExtraction : testing::PipelineFixture {
  fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    testing::write_file(dir / name, std::string(bytes.begin(), bytes.end()));
    return dir / name;
  }
  // The context is made per call, so one test can extract several times with different settings.
  std::optional<InputMetadata> extract(const fs::path& path, DuplicateContext* duplicates = nullptr,
                                       std::optional<CropInfo> crop = std::nullopt, bool manual = false) {
    auto context = make_context();
    return extract_frames_from_gif_webp(context, path.string(), path.stem().string(), duplicates, crop, manual);
  }
};

TEST_F(GifWebpExtraction, AverageRateRules) {
  struct Case {
    std::vector<std::optional<int>> delays_cs;
    double fps;
    const char* message;
  };
  // The rate is one second over the average delay: 5 hundredths is 50 ms and gives 20 fps, while
  // 200 hundredths is 2 s and gives 0.5 fps, which is below the accepted range and falls back to
  // 10.
  const Case cases[] = {
      {{10, 0, std::nullopt}, 10.0, nullptr},  // 0 and missing count as 100 ms
      {{5}, 20.0, nullptr},
      {{std::nullopt}, 10.0, "Info: No frame duration data; using default 10.0 fps."},
      {{200}, 10.0, "Warning: Calculated FPS (0.50) out of range; using default 10.0 fps."},
  };
  for (const auto& c : cases) {
    testing::RecordingReporter fresh(Language::en);
    const auto reader = open_animated_image(testing::write_gif(grey_gif(6, c.delays_cs)));
    EXPECT_DOUBLE_EQ(calculate_gif_webp_fps(*reader, {0, 6}, fresh), c.fps);
    const auto lines = fresh.log_lines();
    EXPECT_EQ(lines.empty() ? std::string() : lines[0], c.message ? std::string(c.message) : std::string());
  }
  const cv::Mat black(4, 4, CV_8UC4, cv::Scalar(0, 0, 0, 255));
  const cv::Mat white(4, 4, CV_8UC4, cv::Scalar(255, 255, 255, 255));
  // The other end of the range: 6 ms is about 167 fps. WebP is used because GIF delays come in
  // steps of 10 ms.
  const auto fast = open_animated_image(testing::write_animated_webp({black, white}, {6, 6}));
  testing::RecordingReporter fresh(Language::en);
  EXPECT_DOUBLE_EQ(calculate_gif_webp_fps(*fast, {0, 2}, fresh), 10.0);
  EXPECT_EQ(fresh.log_keys(), (std::vector<std::string>{"log.gif_fps_out_of_range"}));
}

TEST_F(GifWebpExtraction, SiteLimitSamplesEveryThirdFrame) {
  const auto path = write("long.gif", testing::write_gif(grey_gif(400)));
  settings.fps_mode = FPS_MODE_SITE_OPTIMIZE;  // Pixiv: 150 stills
  const auto record = extract(path);
  ASSERT_TRUE(record);
  // An interval of 2 would give 200 stills, above the 150 allowed, so 3 is the smallest that fits.
  // It takes frames 0, 3, ... 399, which is 134.
  EXPECT_EQ(record->frame_interval, 3);
  EXPECT_EQ(record->estimated, 134);
  EXPECT_EQ(record->extracted, 134);
  // Sampling already fits under the limit, so reading runs to the end instead of being cut off.
  EXPECT_FALSE(record->reached_limit);
  EXPECT_EQ(grey_of(record->paths[1]), 3);
  EXPECT_EQ(reporter.log_lines()[0],
            "GIF/WebP settings: total 400 frame(s) / actual FPS 10.00fps / extraction interval 3 frame(s) / "
            "output 134 frame(s).");
  // The whole source counts, not the sampled stills: 400 frames of 0.1 s.
  EXPECT_DOUBLE_EQ(*record->duration, 40.0);
}

TEST_F(GifWebpExtraction, IntervalInSecondsAndFinalFrame) {
  const auto path = write("anim.gif", testing::write_gif(grey_gif(24)));
  settings.interval_unit = IntervalUnit::time;
  settings.frame_interval_value = "0.5";  // 5 frames at 10 fps
  auto record = extract(path);
  EXPECT_EQ(record->frame_interval, 5);
  // Frames 0, 5, 10, 15 and 20 of the 24.
  EXPECT_EQ(record->extracted, 5);

  settings.fps_mode = FPS_MODE_FINAL_FRAME;
  record = extract(path);
  ASSERT_TRUE(record);
  EXPECT_EQ(file_names(record->paths), (std::vector<std::string>{"frame_final.jpg"}));
  EXPECT_EQ(grey_of(record->paths[0]), 23);
  EXPECT_EQ(record->extracted, 1);
  // For a final frame the interval is the whole frame count, while the frame taken is the last
  // one, index 23.
  EXPECT_EQ(record->frame_interval, 24);
}

TEST_F(GifWebpExtraction, DuplicatesLeaveNoGapsInTheNumbers) {
  GifRecipe recipe = grey_gif(5);
  recipe.frames[1].pixels = recipe.frames[0].pixels;  // frames 0, 0, 2, 3, 3
  recipe.frames[4].pixels = recipe.frames[3].pixels;
  const auto path = write("dups.gif", testing::write_gif(recipe));
  settings.output_format = OutputFormat::png;
  // With 0 the equal neighbours are dropped, yet frames 2 and 3, one grey level apart, are both
  // kept.
  DuplicateContext duplicates = _create_duplicate_context(0);
  const auto record = extract(path, &duplicates);
  ASSERT_TRUE(record);
  EXPECT_EQ(file_names(record->paths),
            (std::vector<std::string>{"frame_000000.png", "frame_000001.png", "frame_000002.png"}));
  EXPECT_TRUE(record->inline_duplicate_checked);
  EXPECT_EQ(record->inline_duplicate_removed, 2);
}

// PNG stills keep alpha, so frames leave the reader's canvas unconverted;
// while they wait to be written the reader draws the next frames.
TEST_F(GifWebpExtraction, FramesKeptWithAlphaKeepTheirOwnPixels) {
  const auto path = write("steps.gif", testing::write_gif(grey_gif(12)));
  settings.output_format = OutputFormat::png;
  const auto record = extract(path);
  ASSERT_TRUE(record);
  ASSERT_EQ(record->paths.size(), 12u);
  // PNG is lossless and neighbours differ by one level, so a still that shared its pixels with a
  // later frame would read too high.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(grey_of(record->paths[static_cast<std::size_t>(i)]), i);
}

TEST_F(GifWebpExtraction, AlphaFollowsTheOutputFormat) {
  // Channel order is blue, green, red, alpha: this is opaque red.
  cv::Mat frame(8, 8, CV_8UC4, cv::Scalar(0, 0, 255, 255));
  frame(cv::Rect(0, 0, 8, 4)).setTo(cv::Scalar(0, 0, 0, 0));  // top half transparent
  const auto path = write("alpha.webp", testing::write_animated_webp({frame, frame}, {100, 100}));

  settings.output_format = OutputFormat::jpg;
  auto record = extract(path);
  cv::Mat still = cv::imread(record->paths[0], cv::IMREAD_UNCHANGED);
  EXPECT_EQ(still.channels(), 3);
  // Channel 0 is blue, near 255 on white but 0 on red or black. Only rows 0 to 2 are averaged,
  // because JPEG smears the border between rows 3 and 4.
  EXPECT_GT(cv::mean(still(cv::Rect(0, 0, 8, 3)))[0], 240);  // flattened onto white

  // With GIF as the output the stills are intermediate files, so they are PNGs that keep their
  // alpha for the animation step.
  for (const char* format : {"png", "gif"}) {
    settings.output_format = *output_format_from_name(format);
    record = extract(path);
    still = cv::imread(record->paths[0], cv::IMREAD_UNCHANGED);
    ASSERT_EQ(still.channels(), 4) << format;
    EXPECT_EQ(still.at<cv::Vec4b>(0, 0)[3], 0) << format;
    EXPECT_EQ(fs::path(record->paths[0]).extension(), ".png");
  }
}

TEST_F(GifWebpExtraction, StillsAndBrokenFiles) {
  // A single frame is not an animation, but it is still extracted and the log says so.
  auto record = extract(write("still.gif", testing::write_gif(grey_gif(1))));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->extracted, 1);
  EXPECT_TRUE(reporter.logged("log.gif_not_animated"));

  // The signature is right but the header breaks off after two more bytes. This gives no record,
  // unlike the single-frame file above.
  EXPECT_FALSE(extract(write("junk.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 2})));
  EXPECT_EQ(reporter.log_keys().back(), "log.gif_read_error");
}

TEST_F(GifWebpExtraction, ManualCropIsAnnouncedAndApplied) {
  const auto path = write("anim.gif", testing::write_gif(grey_gif(2)));
  settings.auto_crop_letterbox = true;  // the manual crop wins
  // The fractions are top, bottom, left and right. Of 8 x 8 pixels, 0.5 from the top removes 4
  // rows and 0.25 from the right removes 2 columns, leaving 6 wide and 4 high.
  const auto record = extract(path, nullptr, CropInfo{0.5, 0.0, 0.0, 0.25}, true);
  EXPECT_EQ(cv::imread(record->paths[0]).size(), cv::Size(6, 4));
  EXPECT_EQ(reporter.log_lines()[0], "Applying manual crop (top 50.0%, bottom 0.0%, left 0.0%, right 25.0%).");
  EXPECT_FALSE(reporter.logged("log.letterbox_detecting"));
}

}  // namespace
}  // namespace vistrel
