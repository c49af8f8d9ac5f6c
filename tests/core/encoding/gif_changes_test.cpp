// GIFs whose frames after the first draw only what changed: what each frame
// draws, and that the files read back as the frames they were made from.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "animation_fixture.h"
#include "core/encoding/gif_animation.h"
#include "core/imaging/animated_image_reader.h"
#include "core/imaging/gif_frame_changes.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

cv::Mat solid(cv::Size size, cv::Scalar bgra) { return cv::Mat(size, CV_8UC4, bgra); }

// What the frames' layouts draw, in pixels of the rectangle.
int drawn_pixels(const GifFrameLayout& layout) {
  if (!layout.drawn) return layout.rect.area();
  int count = 0;
  for (int y = layout.rect.y; y < layout.rect.br().y; ++y)
    for (int x = layout.rect.x; x < layout.rect.br().x; ++x) count += layout.drawn->test(x, y);
  return count;
}

TEST(GifFrameChanges, AFrameDrawsWhatMovedPastTheToleranceSinceItWasLastDrawn) {
  const cv::Size canvas(16, 8);
  const cv::Scalar grey(100, 100, 100, 255);
  GifLayoutBuilder builder(canvas, 0);
  builder.add(solid(canvas, grey));
  // Within the tolerance: nothing to draw.
  builder.add(solid(canvas, grey + cv::Scalar::all(GIF_CHANGE_TOLERANCE)));
  // One pixel past it, on one channel.
  cv::Mat one = solid(canvas, grey);
  one.at<cv::Vec4b>(3, 5)[1] = static_cast<uchar>(100 + GIF_CHANGE_TOLERANCE + 1);
  builder.add(one);
  // A drift of one step per frame is measured from the colour last drawn,
  // so it is drawn once it has added up past the tolerance.
  for (int step = 1; step <= GIF_CHANGE_TOLERANCE + 1; ++step) {
    cv::Mat drifted = one.clone();
    drifted(cv::Rect(10, 0, 2, 2)).setTo(grey + cv::Scalar(step, 0, 0, 0));
    builder.add(drifted);
  }
  const std::vector<GifFrameLayout> layouts = builder.finish();
  ASSERT_EQ(layouts.size(), 3u + GIF_CHANGE_TOLERANCE + 1);
  EXPECT_EQ(layouts[0].rect, cv::Rect({0, 0}, canvas));
  EXPECT_EQ(drawn_pixels(layouts[0]), canvas.area());
  EXPECT_EQ(drawn_pixels(layouts[1]), 0);
  EXPECT_EQ(layouts[2].rect, cv::Rect(5, 3, 1, 1));
  for (std::size_t i = 3; i + 1 < layouts.size(); ++i) EXPECT_EQ(drawn_pixels(layouts[i]), 0) << i;
  EXPECT_EQ(layouts.back().rect, cv::Rect(10, 0, 2, 2));
  for (const GifFrameLayout& layout : layouts) EXPECT_EQ(layout.disposal, GifDisposal::keep);
}

// A pixel drawn because it changed settles: any change of it in the next
// frames is drawn, until it has stood still for the settling frames; after
// that only changes past the tolerance are.
TEST(GifFrameChanges, APixelThatChangedIsDrawnOnAnyChangeWhileItSettles) {
  const cv::Size canvas(8, 8);
  const cv::Scalar grey(100, 100, 100, 255);
  GifLayoutBuilder builder(canvas, 0);
  builder.add(solid(canvas, grey));
  const auto with_pixel = [&](int value) {
    cv::Mat frame = solid(canvas, grey);
    frame.at<cv::Vec4b>(2, 3) = cv::Vec4b(static_cast<uchar>(value), 100, 100, 255);
    return frame;
  };
  builder.add(with_pixel(200));  // an edge passes
  int value = 200;
  for (int i = 0; i < GIF_SETTLE_FRAMES + 2; ++i) builder.add(with_pixel(value += 1));
  const std::vector<GifFrameLayout> layouts = builder.finish();
  ASSERT_EQ(layouts.size(), 4u + GIF_SETTLE_FRAMES);
  EXPECT_EQ(layouts[1].rect, cv::Rect(3, 2, 1, 1));
  for (int i = 0; i < GIF_SETTLE_FRAMES; ++i) EXPECT_EQ(drawn_pixels(layouts[2 + i]), 1) << i;
  for (std::size_t i = 2 + GIF_SETTLE_FRAMES; i < layouts.size(); ++i) EXPECT_EQ(drawn_pixels(layouts[i]), 0) << i;
}

struct GifChanges : testing::AnimationFixture {
  fs::path out = folder / "animation.gif";

  void write(const std::vector<cv::Mat>& frames) {
    paths.clear();
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const fs::path path = folder / ("frame_" + std::to_string(100000 + i).substr(1) + ".png");
      cv::imwrite(path.string(), frames[i]);
      paths.push_back(path.string());
    }
    settings.frame_rate.extracted = static_cast<long long>(frames.size());
  }
  FitResult encode(bool changes_only) {
    settings.gif_changes_only = changes_only;
    std::vector<fs::path> files(paths.begin(), paths.end());
    const AnimationFrameSource source(files, cv::imread(paths.front(), cv::IMREAD_UNCHANGED).size());
    return _generate_gif_animation(fit_job(source, out, 1));
  }
  std::vector<cv::Mat> decoded() const {
    const auto reader = open_animated_image(out);
    std::vector<cv::Mat> frames;
    for (int i = 0; i < reader->frame_count(); ++i) frames.push_back(reader->seek(i).clone());
    return frames;
  }
};

// A still picture with one pixel that changes: after the first frame each
// frame is that pixel and its frame header, a few dozen bytes.
TEST_F(GifChanges, AStillBackgroundCostsNothingAfterTheFirstFrame) {
  std::vector<cv::Mat> frames;
  for (int i = 0; i < 20; ++i) {
    cv::Mat frame = testing::colour_frame(0, {96, 64});
    frame.at<cv::Vec4b>(30, 40) = cv::Vec4b(static_cast<uchar>(i * 12), 0, 255, 255);
    cv::cvtColor(frame, frame, cv::COLOR_BGRA2BGR);
    frames.push_back(frame);
  }
  write(frames);
  encode(false);
  const auto whole = fs::file_size(out);
  encode(true);
  const auto changes = fs::file_size(out);
  const auto structure = testing::read_gif_structure(out);
  ASSERT_EQ(structure.frames.size(), 20u);
  const std::size_t first = whole / 20;
  EXPECT_LT(changes, first + 19 * 40) << "whole frames: " << whole;
  for (std::size_t i = 1; i < 20; ++i) {
    EXPECT_EQ(structure.frames[i].rect, cv::Rect(40, 30, 1, 1)) << i;
    EXPECT_EQ(structure.frames[i].disposal, DISPOSE_DO_NOT) << i;
  }
  const std::vector<cv::Mat> shown = decoded();
  for (std::size_t i = 0; i < 20; ++i) {
    cv::Mat expected;
    cv::cvtColor(frames[i], expected, cv::COLOR_BGR2BGRA);
    EXPECT_GT(cv::PSNR(shown[i], expected), 24.0) << i;
    // Drawn alone, the changing pixel keeps its exact colour.
    if (i > 0) {
      EXPECT_EQ(shown[i].at<cv::Vec4b>(30, 40), expected.at<cv::Vec4b>(30, 40)) << i;
    }
  }
}

// A still picture of more colours than a palette holds is drawn again by
// the frames after the first, one band each, with a palette per band: it
// ends up closer to the source for a bounded cost paid once, and
// the frames after the refresh draw nothing. A picture too small for bands
// worth their palette is drawn once.
TEST_F(GifChanges, AStillPictureOfManyColoursIsRefinedBandByBandOnce) {
  const int count = GIF_REFRESH_BANDS + 4;
  for (const cv::Size size : {cv::Size(256, 256), cv::Size(96, 64)}) {
    SCOPED_TRACE(size.width);
    const bool refreshed = size.area() / GIF_REFRESH_BANDS >= GIF_REFRESH_MIN_BAND_PIXELS;
    cv::Mat picture = testing::colour_frame(0, size);
    cv::cvtColor(picture, picture, cv::COLOR_BGRA2BGR);
    write({picture});
    encode(true);
    const auto one_picture = fs::file_size(out);
    write(std::vector<cv::Mat>(count, picture));
    encode(true);
    // The refresh costs at most a byte per pixel and a palette per band, once.
    const std::size_t refresh = refreshed ? size.area() + GIF_REFRESH_BANDS * 800 : 0;
    EXPECT_LT(fs::file_size(out), one_picture + refresh + count * 40);
    const auto structure = testing::read_gif_structure(out);
    ASSERT_EQ(structure.frames.size(), static_cast<std::size_t>(count));
    for (int i = 1; i < count; ++i) {
      const int band = i - 1;
      const int top = size.height * band / GIF_REFRESH_BANDS;
      const cv::Rect expected = refreshed && band < GIF_REFRESH_BANDS
                                    ? cv::Rect(0, top, size.width, size.height * (band + 1) / GIF_REFRESH_BANDS - top)
                                    : cv::Rect(0, 0, 1, 1);
      EXPECT_EQ(structure.frames[i].rect, expected) << i;
    }
    const std::vector<cv::Mat> shown = decoded();
    cv::Mat expected;
    cv::cvtColor(picture, expected, cv::COLOR_BGR2BGRA);
    const double before = cv::PSNR(shown.front(), expected), after = cv::PSNR(shown.back(), expected);
    if (refreshed) {
      EXPECT_GT(after, before + 3.0);
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

// A region that changes and changes back is drawn again each time, and the
// file shows each frame's colours there.
TEST_F(GifChanges, APixelReturningToAnEarlierColourIsDrawnAgain) {
  const cv::Size size(48, 32);
  const cv::Mat a = solid(size, cv::Scalar(200, 120, 40, 255));
  cv::Mat b = a.clone();
  b(cv::Rect(8, 8, 10, 6)).setTo(cv::Scalar(20, 40, 220, 255));
  write({a, b, a, b});
  encode(true);
  const auto structure = testing::read_gif_structure(out);
  ASSERT_EQ(structure.frames.size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(structure.frames[i].rect, cv::Rect(8, 8, 10, 6)) << i;
  const std::vector<cv::Mat> shown = decoded();
  const std::vector<cv::Mat> expected{a, b, a, b};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(cv::norm(shown[i], expected[i], cv::NORM_INF), 0.0) << i;
}

// A sprite moving over a transparent background: where it was, the next
// frame shows the background again, not a trail; the frame before such a
// frame is disposed of.
TEST_F(GifChanges, TransparencyInTheSourceSurvivesAndASpriteLeavesNoTrail) {
  const cv::Size size(60, 20);
  std::vector<cv::Mat> frames;
  for (int i = 0; i < 5; ++i) {
    cv::Mat frame = solid(size, cv::Scalar(0, 0, 0, 0));
    frame(cv::Rect(5 + 10 * i, 5, 8, 8)).setTo(cv::Scalar(30, 160, 240, 255));
    frames.push_back(frame);
  }
  write(frames);
  encode(true);
  const auto structure = testing::read_gif_structure(out);
  ASSERT_EQ(structure.frames.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(structure.frames[i].disposal, DISPOSE_BACKGROUND) << i;
  const std::vector<cv::Mat> shown = decoded();
  for (std::size_t i = 0; i < 5; ++i) {
    cv::Mat alpha;
    cv::extractChannel(shown[i], alpha, 3);
    cv::Mat expected_alpha;
    cv::extractChannel(frames[i], expected_alpha, 3);
    EXPECT_EQ(cv::norm(alpha, expected_alpha, cv::NORM_INF), 0.0) << "frame " << i;
  }
}

// Only the pixels that turn transparent need the screen cleared: a frame
// that keeps its transparent areas as they were draws only its changes.
TEST_F(GifChanges, TransparentAreasThatStayTransparentNeedNoClearing) {
  const cv::Size size(40, 20);
  std::vector<cv::Mat> frames;
  for (int i = 0; i < 3; ++i) {
    cv::Mat frame = solid(size, cv::Scalar(0, 0, 0, 0));
    frame(cv::Rect(20, 0, 20, 20)).setTo(cv::Scalar(90, 90, 90, 255));
    frame.at<cv::Vec4b>(10, 30) = cv::Vec4b(static_cast<uchar>(200 - 60 * i), 10, 10, 255);
    frames.push_back(frame);
  }
  write(frames);
  encode(true);
  const auto structure = testing::read_gif_structure(out);
  ASSERT_EQ(structure.frames.size(), 3u);
  EXPECT_EQ(structure.frames[1].rect, cv::Rect(30, 10, 1, 1));
  EXPECT_EQ(structure.frames[2].rect, cv::Rect(30, 10, 1, 1));
  // The last frame goes on to the first, which shows the same transparency.
  for (const auto& frame : structure.frames) EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT);
  const std::vector<cv::Mat> shown = decoded();
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(cv::norm(shown[i], frames[i], cv::NORM_INF), 0.0) << i;
}

}  // namespace
}  // namespace vistrel
