/*
 * Follows black-bar detection from its arithmetic to real files. Each usable frame yields a
 * measurement of its four bars as fractions of height and width; _letterbox_consensus takes the
 * median per side, snaps it to a known pattern or keeps it as a custom crop, and adds a small
 * margin. The detectors differ in which indices they ask a FrameSampler for, and they skip frames
 * that cannot be read or are dark throughout. The later tests write videos, animations and images
 * to disk and run this whole path.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <set>

#include "core/analysis/letterbox_consensus.h"
#include "core/analysis/letterbox_detectors.h"
#include "core/pipeline/animated_image_source.h"
#include "core/pipeline/image_sequence_source.h"
#include "core/pipeline/video_frame_source.h"
#include "support/animation_files.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

// A textured picture with black bars of the given pixel sizes.
cv::Mat barred(int w, int h, int top, int bottom, int left = 0, int right = 0, unsigned seed = 1) {
  // Picture values stay between 60 and 219 while bars are 0, which leaves a wide gap for blur and
  // lossy codecs. Bars must fit in the frame, or the range calls throw.
  cv::Mat content(h, w, CV_8UC3);
  cv::RNG rng(seed);
  rng.fill(content, cv::RNG::UNIFORM, 60, 220);
  content.rowRange(0, top).setTo(cv::Scalar::all(0));
  content.rowRange(h - bottom, h).setTo(cv::Scalar::all(0));
  content.colRange(0, left).setTo(cv::Scalar::all(0));
  content.colRange(w - right, w).setTo(cv::Scalar::all(0));
  return content;
}

LetterboxMeasurement measured(double top, double bottom, double left, double right, int h = 1080, int w = 1920) {
  return {{top, bottom, left, right}, h, w};
}

// The detectors read real files through the pipeline's frame source of their kind.
CropInfo detect_video(const std::filesystem::path& path, Reporter& reporter) {
  VideoFrameSource video(reporter, path.string());
  return detect_letterbox(video, reporter);
}

CropInfo detect_animation(const std::filesystem::path& path, Reporter& reporter) {
  AnimatedImageSource animation(reporter, path.string());
  return detect_letterbox_from_gif_webp(animation, reporter);
}

CropInfo detect_images(const std::vector<std::filesystem::path>& paths, Reporter& reporter) {
  ImageSequenceSource sequence(reporter, paths);
  return detect_letterbox_from_images(sequence, reporter);
}

// The tolerance absorbs floating-point rounding only; one pixel of 1920 is already about 0.0005.
void expect_crop(const CropInfo& got, const CropInfo& want) {
  EXPECT_NEAR(got.top, want.top, 1e-12);
  EXPECT_NEAR(got.bottom, want.bottom, 1e-12);
  EXPECT_NEAR(got.left, want.left, 1e-12);
  EXPECT_NEAR(got.right, want.right, 1e-12);
}

TEST(LetterboxConsensus, PatternsMarginsAndCustomCrops) {
  struct Case {
    const char* name;
    std::vector<LetterboxMeasurement> measurements;
    CropInfo expected;
    std::string log_line;
  };
  // The margin is 0.3 percent of the side, in whole pixels and at least one: 1080 gives 3.24, so
  // 3; 1920 gives 5.76, so 6; 100 gives 0.3 and still gets 1. A side whose bar is 0 gets none. In
  // the last case the median is 0.25, and the middle height 100.5 is cut to 100, hence 1/100.
  const std::vector<Case> cases{
      {"0.115 is within 0.02 of the first matching pattern, 2.39:1",
       {measured(0.115, 0.115, 0, 0), measured(0.11, 0.12, 0, 0), measured(0.12, 0.11, 0, 0)},
       {0.13 + 3.0 / 1080, 0.13 + 3.0 / 1080, 0, 0},
       "Detected letterbox pattern: 2.39:1 in 16:9"},
      {"0.09 matches nothing",
       {measured(0.09, 0.09, 0, 0)},
       {0.09 + 3.0 / 1080, 0.09 + 3.0 / 1080, 0, 0},
       "Custom letterbox detected: top 9.0%, bottom 9.0%, left 0.0%, right 0.0%."},
      {"small medians snap to no letterbox",
       {measured(0.015, 0.015, 0.015, 0.015)},
       {0, 0, 0, 0},
       "Detected letterbox pattern: No letterbox"},
      {"pillar boxes with the horizontal margin of 1920 pixels",
       {measured(0, 0, 0.13, 0.12)},
       {0, 0, 0.125 + 6.0 / 1920, 0.125 + 6.0 / 1920},
       "Detected letterbox pattern: 4:3 in 16:9"},
      {"a margin of 4.5 pixels rounds to 4, and bars near half the frame stop at 0.49",
       {measured(0.499, 0.3, 0, 0, 1500, 1000)},
       {0.49, 0.3 + 4.0 / 1500, 0, 0},
       "Custom letterbox detected: top 49.9%, bottom 30.0%, left 0.0%, right 0.0%."},
      {"even counts take the mean of the middle values, sizes are truncated",
       {measured(0.2, 0.2, 0, 0, 101, 100), measured(0.3, 0.3, 0, 0, 100, 100)},
       {0.25 + 1.0 / 100, 0.25 + 1.0 / 100, 0, 0},
       "Custom letterbox detected: top 25.0%, bottom 25.0%, left 0.0%, right 0.0%."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingReporter reporter;
    expect_crop(_letterbox_consensus(c.measurements, reporter), c.expected);
    EXPECT_EQ(reporter.log_lines(), std::vector<std::string>{c.log_line});
  }
  // With no measurements there is no crop and no log line, unlike a real result of no letterbox,
  // which is logged.
  testing::RecordingReporter quiet;
  expect_crop(_letterbox_consensus({}, quiet), {});
  EXPECT_TRUE(quiet.events().empty());

  testing::RecordingReporter ja(Language::ja);
  _letterbox_consensus({measured(0.09, 0.09, 0, 0)}, ja);
  EXPECT_EQ(ja.log_lines(), std::vector<std::string>{"カスタム黒帯検出: 上9.0%, 下9.0%, 左0.0%, 右0.0%"});
}

TEST(LetterboxMeasurement, FindsBarsAndSkipsDarkFrames) {
  const auto m = _measure_letterbox_frame(barred(640, 360, 47, 47, 20, 0), LETTERBOX_BLACK_THRESHOLD);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->height, 360);
  EXPECT_EQ(m->width, 640);
  // The blur may move an edge by a pixel or two.
  EXPECT_NEAR(m->bars.top * 360, 47, 2);
  EXPECT_NEAR(m->bars.bottom * 360, 47, 2);
  EXPECT_NEAR(m->bars.left * 640, 20, 2);
  EXPECT_EQ(m->bars.right, 0.0);

  // An evenly dark frame gives no measurement at all instead of bars of 0, so it cannot pull the
  // medians towards no letterbox.
  EXPECT_FALSE(_measure_letterbox_frame(cv::Mat(90, 160, CV_8UC3, cv::Scalar::all(12)), LETTERBOX_BLACK_THRESHOLD));

  // A top half that is entirely dark over a bright lower half: every scanned
  // top row is a bar, which counts as no bar at all.
  cv::Mat half = barred(320, 180, 0, 0);
  // 95 rows reach 5 past the middle of 180, so the blurred edge stays outside the top half.
  half.rowRange(0, 95).setTo(cv::Scalar::all(0));
  const auto h = _measure_letterbox_frame(half, LETTERBOX_BLACK_THRESHOLD);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->bars.top, 0.0);
  EXPECT_THROW(_measure_letterbox_frame(cv::Mat(4, 4, CV_8UC4), 10), std::invalid_argument);
}

TEST(LetterboxSampling, PositionsAndIndices) {
  // Positions run from 5 to 95 percent, here 50 to 950 in 19 steps of 47.37, cut to whole numbers:
  // 97.37 gives 97 and 144.7 gives 144.
  const auto thousand = _letterbox_video_positions(1000, 20);
  ASSERT_EQ(thousand.size(), 20u);
  EXPECT_EQ(thousand[0], 50);
  EXPECT_EQ(thousand[1], 97);
  EXPECT_EQ(thousand[2], 144);
  EXPECT_EQ(thousand[18], 902);
  EXPECT_EQ(thousand[19], 950);
  // With no more frames than samples, every frame is taken; a single sample is the middle frame.
  EXPECT_EQ(_letterbox_video_positions(5, 20), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(_letterbox_video_positions(1, 20), std::vector<int>{0});
  EXPECT_EQ(_letterbox_video_positions(9, 1), std::vector<int>{4});
  EXPECT_TRUE(_letterbox_video_positions(0, 20).empty());

  // Unlike video positions, these include both ends and are rounded to the nearest. Index i
  // becomes i * 20 / 19, so i = 9 gives 9.47, rounded to 9, and 10 is skipped.
  const auto indices = _letterbox_sample_indices(21, 20);
  ASSERT_EQ(indices.size(), 20u);
  EXPECT_EQ(std::count(indices.begin(), indices.end(), 10), 0);  // i = 10 gives 10.53, rounded to 11
  EXPECT_EQ(indices.front(), 0);
  EXPECT_EQ(indices.back(), 20);
  EXPECT_EQ(_letterbox_sample_indices(7, 1), std::vector<int>{3});
  EXPECT_EQ(_letterbox_sample_indices(3, 20), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(_letterbox_sample_indices(5, 3), (std::vector<int>{0, 2, 4}));
}

// Frames with bars of 10 rows at the top and bottom, remembering which were
// asked for; the indices in `unreadable` cannot be read.
struct RecordingSampler : FrameSampler {
  explicit RecordingSampler(int frames, std::set<int> failing = {}) : count(frames), unreadable(std::move(failing)) {}
  int sample_count() override { return count; }
  std::optional<cv::Mat> sample(int index) override {
    // Recorded before the failure check, so asked also lists the reads that fail.
    asked.push_back(index);
    if (unreadable.count(index)) return std::nullopt;
    return barred(200, 100, 10, 10, 0, 0, static_cast<unsigned>(index + 1));
  }
  int count;
  std::set<int> unreadable;
  std::vector<int> asked;
};

TEST(LetterboxDetectors, EachKindIsSampledWhereItsRuleSays) {
  testing::RecordingReporter reporter;
  // A video: at 5 %, 50 % and 95 % of 30 frames (1, 14 after rounding down, 28),
  // with two neighbours on each side that lie inside the video.
  RecordingSampler video(30, {14});
  const CropInfo crop = detect_letterbox(video, reporter, 3);
  // Around 1 the neighbour -1 falls away and around 28 the neighbour 30, which leaves 4 + 5 + 4
  // reads in rising order.
  EXPECT_EQ(video.asked, (std::vector<int>{0, 1, 2, 3, 12, 13, 14, 15, 16, 26, 27, 28, 29}));
  EXPECT_GT(crop.top, 0.09);  // the frame that failed is skipped
  // Animations and image sequences: each chosen index once.
  RecordingSampler animation(21, {0});
  detect_letterbox_from_gif_webp(animation, reporter);
  EXPECT_EQ(animation.asked, _letterbox_sample_indices(21, LETTERBOX_SAMPLE_FRAMES));
  RecordingSampler images(5);
  detect_letterbox_from_images(images, reporter, 3);
  EXPECT_EQ(images.asked, (std::vector<int>{0, 2, 4}));
  RecordingSampler nothing(0);
  expect_crop(detect_letterbox(nothing, reporter), {});
  EXPECT_TRUE(nothing.asked.empty());
}

TEST(LetterboxDetectors, VideoWithBarsAndBlackVideo) {
  testing::TempDir dir;
  const auto write_video = [&](const std::string& name, bool black) {
    // The writer is destroyed when the lambda returns, which finishes the file before a detector
    // opens it. If the writer cannot be opened, the assertions below stop the test.
    cv::VideoWriter writer((dir / name).string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, cv::Size(320, 180));
    if (!writer.isOpened()) return false;
    for (int i = 0; i < 30; ++i)
      writer.write(black ? cv::Mat(180, 320, CV_8UC3, cv::Scalar::all(0)) : barred(320, 180, 24, 24, 0, 0, i + 1));
    return true;
  };
  ASSERT_TRUE(write_video("bars.avi", false));
  ASSERT_TRUE(write_video("black.avi", true));

  testing::RecordingReporter reporter;
  // 24 of 180 rows are 0.133, within 0.02 of the pattern's 0.13. Snapping replaces the measured
  // value, so the result is exact despite blur and JPEG loss; the margin is one pixel.
  expect_crop(detect_video(dir / "bars.avi", reporter), {0.13 + 1.0 / 180, 0.13 + 1.0 / 180, 0, 0});
  EXPECT_EQ(reporter.log_keys(), std::vector<std::string>{"log.letterbox_pattern_detected"});

  testing::RecordingReporter quiet;
  // The sampled frames are all dark, so the consensus gets nothing. A missing or broken video ends
  // in the same zero crop, so the crop alone does not tell these cases apart.
  expect_crop(detect_video(dir / "black.avi", quiet), {});
  expect_crop(detect_video(dir / "missing.avi", quiet), {});
  testing::write_file(dir / "junk.avi", "not a video");
  expect_crop(detect_video(dir / "junk.avi", quiet), {});
  EXPECT_TRUE(quiet.log_keys().empty());
}

TEST(LetterboxDetectors, AnimationComposedOverWhite) {
  // Bars in palette index 0 (black); the content is a coarse two-colour pattern.
  testing::GifRecipe recipe{64, 36, {{0, 0, 0}, {200, 180, 160}, {90, 140, 230}, {255, 255, 255}}, 0, {}};
  for (int f = 0; f < 4; ++f) {
    testing::GifFrameRecipe frame;
    frame.width = 64;
    frame.height = 36;
    frame.delay_cs = 10;
    // Five black rows at each end are 0.139 of 36 and snap to 0.13. The picture is made of 4 x 4
    // blocks that alternate between palette entries 1 and 2, and adding f swaps them from frame to
    // frame.
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 64; ++x)
        frame.pixels.push_back(y < 5 || y >= 31 ? 0 : static_cast<std::uint8_t>(1 + ((x / 4 + y / 4 + f) % 2)));
    recipe.frames.push_back(frame);
  }
  testing::TempDir dir;
  const auto bytes = testing::write_gif(recipe);
  testing::write_file(dir / "a.gif", std::string(bytes.begin(), bytes.end()));
  testing::RecordingReporter reporter;
  const CropInfo crop = detect_animation(dir / "a.gif", reporter);
  EXPECT_NEAR(crop.top, 0.13 + 1.0 / 36, 1e-12);
  EXPECT_EQ(reporter.log_keys(), std::vector<std::string>{"log.letterbox_pattern_detected"});

  // In contrast to the broken video, an animation that cannot be decoded logs an error, though the
  // crop is zero as well.
  testing::RecordingReporter failing;
  testing::write_file(dir / "bad.gif", "GIF89a broken");
  expect_crop(detect_animation(dir / "bad.gif", failing), {});
  EXPECT_EQ(failing.log_keys(), std::vector<std::string>{"log.letterbox_error"});

  // A fully transparent animation becomes white, which has no dark bars.
  cv::Mat clear(36, 64, CV_8UC4, cv::Scalar::all(0));
  const auto webp = testing::write_animated_webp({clear, clear}, {100, 100});
  testing::write_file(dir / "clear.webp", std::string(webp.begin(), webp.end()));
  // White frames are measured, with bars of 0, and so reach the consensus and its log line; black
  // frames would be dropped and log nothing.
  testing::RecordingReporter white;
  expect_crop(detect_animation(dir / "clear.webp", white), {});
  EXPECT_EQ(white.log_lines(), std::vector<std::string>{"Detected letterbox pattern: No letterbox"});
}

TEST(LetterboxDetectors, ImageSequenceSkipsUnreadableImages) {
  testing::TempDir dir;
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < 5; ++i) {
    const auto path = dir / ("img" + std::to_string(i) + ".png");
    if (i == 2) {
      testing::write_file(path, "broken");
    } else {
      // 25 of 200 columns are 0.125, the bar of the 4:3 pattern, so the crop is that plus one
      // pixel.
      cv::Mat image = barred(200, 150, 0, 0, 25, 25, static_cast<unsigned>(i + 1));
      cv::cvtColor(image, image, cv::COLOR_BGR2BGRA);
      cv::imwrite(path.string(), image);
    }
    paths.push_back(path);
  }
  testing::RecordingReporter reporter;
  const CropInfo crop = detect_images(paths, reporter);
  EXPECT_NEAR(crop.left, 0.125 + 1.0 / 200, 1e-12);
  EXPECT_NEAR(crop.right, 0.125 + 1.0 / 200, 1e-12);
  EXPECT_EQ(crop.top, 0.0);
  // The load error comes first because images are read before the consensus is formed. The other
  // four images still decide the crop.
  ASSERT_EQ(reporter.log_keys(),
            (std::vector<std::string>{"log.image_sequence_load_error", "log.letterbox_pattern_detected"}));
  EXPECT_EQ(reporter.log_lines()[0].rfind("Warning: Image sequence load error img2.png - ", 0), 0u);

  testing::RecordingReporter empty;
  expect_crop(detect_images({}, empty), {});
  EXPECT_TRUE(empty.events().empty());
}

}  // namespace
}  // namespace vistrel
