// Fitting a picture into the output result pane, the checkerboard behind it,
// opening output files for display, and the playback timing rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <opencv2/imgcodecs.hpp>

#include "core/imaging/image_read_error.h"
#include "core/preview/output_result_fit.h"
#include "core/preview/output_result_picture.h"
#include "core/preview/playback_timing.h"
#include "support/animation_files.h"

namespace vistrel {
namespace {

TEST(OutputResultFit, NeverEnlargesAndCentresWithWholeHalves) {
  struct Case {
    cv::Size canvas, picture, size;
    cv::Point offset;
  };
  // The picture is scaled by the smaller side ratio, but by no more than 1. For 3000 x 2000 in 500
  // x 220 that is 220 / 2000 = 0.11, giving 330 x 220, and the left offset is (500 - 330) / 2 =
  // 85. An empty picture counts as 1 x 1, so its offset in 50 x 50 is 49 / 2, rounded down to 24.
  const std::vector<Case> cases = {
      {{500, 220}, {3000, 2000}, {330, 220}, {85, 0}},
      {{500, 220}, {100, 50}, {100, 50}, {200, 85}},
      {{501, 221}, {100, 50}, {100, 50}, {200, 85}},  // odd space: the half rounds down
      {{100, 100}, {1000, 1}, {100, 1}, {0, 49}},     // a side never drops below 1
      {{0, 0}, {40, 30}, {1, 1}, {0, 0}},             // a canvas not laid out yet counts as 1 x 1
      {{50, 50}, {0, 0}, {1, 1}, {24, 24}},
  };
  for (const Case& c : cases) {
    const OutputResultPlacement p = fit_output_result(c.canvas, c.picture);
    EXPECT_EQ(p.size, c.size) << c.canvas << " " << c.picture;
    EXPECT_EQ(p.offset, c.offset) << c.canvas << " " << c.picture;
  }
}

TEST(OutputResultFit, CheckerboardSquaresAndCutEdges) {
  // The size is given as width 30, height 13, while at() below takes the row first. Squares are 12
  // pixels wide, so index 11 is the last of the first square and index 12 starts the second.
  const cv::Mat board = _build_checkerboard_image({30, 13});
  ASSERT_EQ(board.type(), CV_8UC4);
  // A square is light when its row and column numbers add up to an even number. Pixel (12, 29)
  // lies in row 1, column 2 of the squares, so it is dark.
  const cv::Vec4b light(232, 232, 232, 255), dark(188, 188, 188, 255);
  EXPECT_EQ(board.at<cv::Vec4b>(0, 0), light);
  EXPECT_EQ(board.at<cv::Vec4b>(11, 11), light);
  EXPECT_EQ(board.at<cv::Vec4b>(0, 12), dark);
  EXPECT_EQ(board.at<cv::Vec4b>(12, 0), dark);
  EXPECT_EQ(board.at<cv::Vec4b>(12, 12), light);
  EXPECT_EQ(board.at<cv::Vec4b>(12, 29), dark);  // the cut third column, second row
}

TEST(OutputResultFit, TransparencyShowsTheCheckerboard) {
  cv::Mat picture(24, 24, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  picture(cv::Rect(12, 0, 12, 24)).setTo(cv::Scalar(255, 0, 0, 255));  // right half opaque blue
  const cv::Mat shown = compose_output_result_display(picture, {24, 24});
  EXPECT_EQ(shown.at<cv::Vec4b>(2, 2), cv::Vec4b(232, 232, 232, 255));
  EXPECT_EQ(shown.at<cv::Vec4b>(14, 2), cv::Vec4b(188, 188, 188, 255));
  // The square under this pixel would be dark, since column 20 lies in the second square; the
  // opaque blue hides it completely.
  EXPECT_EQ(shown.at<cv::Vec4b>(2, 20), cv::Vec4b(255, 0, 0, 255));
  // Gray and BGR pictures come out opaque BGRA too, at the asked size.
  const cv::Mat gray = compose_output_result_display(cv::Mat(40, 60, CV_8UC1, cv::Scalar(90)), {30, 20});
  // The source has 40 rows and 60 columns, so this is an exact halving, and a uniform gray keeps
  // its value when scaled.
  EXPECT_EQ(gray.size(), cv::Size(30, 20));
  EXPECT_EQ(gray.at<cv::Vec4b>(10, 15), cv::Vec4b(90, 90, 90, 255));
}

TEST(OutputResultPicture, AnimationsStayOpenAndStillsAreDecoded) {
  testing::GifRecipe two;
  two.width = 3;
  two.height = 2;
  two.global_map = {{255, 0, 0}, {0, 0, 255}};
  for (int i = 0; i < 2; ++i) {
    testing::GifFrameRecipe frame;
    frame.width = 3;
    frame.height = 2;
    // Every pixel of frame i uses colour i of the map, so the two frames differ.
    frame.pixels.assign(6, static_cast<std::uint8_t>(i));
    frame.delay_cs = 5;
    two.frames.push_back(frame);
  }
  testing::GifRecipe one = two;
  one.frames.resize(1);

  OpenedOutputResult animated = open_output_result_picture("x.gif", testing::write_gif(two));
  ASSERT_TRUE(animated.animation);
  EXPECT_EQ(animated.animation->frame_count(), 2);
  EXPECT_TRUE(animated.still.empty());

  OpenedOutputResult single = open_output_result_picture("x.gif", testing::write_gif(one));
  // A GIF with one frame is treated as a still: it is decoded at once and no animation is kept
  // open.
  EXPECT_FALSE(single.animation);
  // The map entry is red, green, blue, while the decoded pixel is blue, green, red, alpha; red
  // therefore moves to the third place.
  EXPECT_EQ(single.still.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 255, 255));

  std::vector<std::uint8_t> png;
  ASSERT_TRUE(cv::imencode(".png", cv::Mat(5, 7, CV_8UC4, cv::Scalar(1, 2, 3, 128)), png));
  OpenedOutputResult still = open_output_result_picture("x.png", png);
  EXPECT_EQ(still.still.size(), cv::Size(7, 5));
  // The alpha of 128 survives, so opening does not blend the picture with the checkerboard; that
  // is left to compose_output_result_display.
  EXPECT_EQ(still.still.at<cv::Vec4b>(0, 0), cv::Vec4b(1, 2, 3, 128));

  EXPECT_THROW(open_output_result_picture("x.png", std::vector<std::uint8_t>{'n', 'o'}), ImageReadError);
  // Without bytes the path itself has to be read. A missing file gives the same error type as
  // bytes that cannot be decoded.
  EXPECT_THROW(open_output_result_picture("/nonexistent/x.png", std::nullopt), ImageReadError);
}

TEST(OutputResultPlayback, FrameDurations) {
  // A missing or zero delay is shown for 100 ms. Other values are held between 20 and 10000 ms, so
  // 5 and -7 both become 20 and 60000 becomes 10000.
  const std::vector<std::pair<std::optional<int>, int>> cases = {
      {std::nullopt, 100}, {0, 100}, {5, 20}, {20, 20}, {50, 50}, {10000, 10000}, {60000, 10000}, {-7, 20},
  };
  for (const auto& [given, shown] : cases) EXPECT_EQ(_get_output_result_frame_duration(given), shown);
}

TEST(OutputResultPlayback, SliderPositionToFrame) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The position is rounded half to even and then held between 0 and count - 1: 4.5 gives 4, 5.5
  // gives 6, and 99 of 10 gives 9. NaN and an empty animation give 0, so the caller gets an index
  // in these cases too.
  const std::vector<std::tuple<double, int, int>> cases = {
      {4.5, 10, 4}, {5.5, 10, 6}, {4.4, 10, 4}, {4.6, 10, 5}, {-3.0, 10, 0},
      {99.0, 10, 9}, {nan, 10, 0}, {3.0, 0, 0}, {0.0, 1, 0},
  };
  for (const auto& [value, count, index] : cases)
    EXPECT_EQ(_output_result_seek_index(value, count), index) << value << " of " << count;
}

}  // namespace
}  // namespace vistrel
