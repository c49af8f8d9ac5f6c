/*
 * Checks how images lose, keep or gain an alpha channel on their way to an output. Two flattening
 * paths are held apart: the frame path truncates its float result, while composite_onto_background
 * must match a stored reference exactly. The rest covers the queries that decide whether alpha
 * matters and the conversions to BGR or BGRA, with the inputs they refuse. Pixel values are
 * written in OpenCV's blue, green, red, alpha order.
 */
#include "core/imaging/alpha.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "core/imaging/image_file.h"

namespace vistrel {
namespace {

const std::string DATA = std::string(VISTREL_TEST_DATA_DIR) + "/imaging/";

TEST(Alpha, FlattenUsesFloatMathsAndTruncates) {
  // Expected values from the same formula in 32-bit float array maths; the
  // second row is 126.99999 and must not round up to 127.
  const std::vector<std::pair<cv::Vec4b, cv::Vec3b>> cases{
      {{100, 50, 200, 128}, {177, 152, 227}}, {{0, 0, 0, 128}, {126, 126, 126}},
      {{255, 255, 255, 1}, {255, 255, 255}},  {{10, 20, 30, 254}, {10, 20, 30}},
      {{7, 77, 177, 0}, {255, 255, 255}},     {{33, 66, 99, 255}, {33, 66, 99}},
      {{200, 100, 50, 51}, {244, 224, 214}},
  };
  cv::Mat frame(1, static_cast<int>(cases.size()), CV_8UC4);
  for (std::size_t i = 0; i < cases.size(); ++i) frame.at<cv::Vec4b>(0, static_cast<int>(i)) = cases[i].first;
  // Each channel is c * a/255 + 255 * (1 - a/255), cut to an integer. 100 at alpha 128 is 50.2 +
  // 127 = 177.2, so 177; 10 at alpha 254 is 9.96 + 1 = 10.96 and gives 10, where rounding would
  // give 11.
  const cv::Mat flat = _flatten_cv_alpha_to_bgr(frame);
  ASSERT_EQ(flat.type(), CV_8UC3);
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(flat.at<cv::Vec3b>(0, static_cast<int>(i)), cases[i].second) << i;

  // Column 4 has alpha 0, so nothing but the background remains: 255 on white above, 0 here.
  const cv::Mat black = _flatten_cv_alpha_to_bgr(frame, Rgb{0, 0, 0});
  EXPECT_EQ(black.at<cv::Vec3b>(0, 4), cv::Vec3b(0, 0, 0));
  const cv::Mat bgr(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
  EXPECT_EQ(_flatten_cv_alpha_to_bgr(bgr).data, bgr.data);  // no alpha: the same frame
}

TEST(Alpha, LibraryImageCompositesLikeImageLibraries) {
  const cv::Mat rgba = read_image_file(DATA + "src_rgba_40x30.png");
  const cv::Mat expected = read_image_file(DATA + "over_white_rgba_40x30.png");
  const cv::Mat got = composite_onto_background(rgba);
  ASSERT_EQ(got.type(), CV_8UC3);
  EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0);
  // The frame path truncates instead, so the two differ somewhere on this image.
  EXPECT_GT(cv::norm(_flatten_cv_alpha_to_bgr(rgba), expected, cv::NORM_INF), 0.0);
}

TEST(Alpha, PresenceAndKeepingRules) {
  cv::Mat opaque(2, 2, CV_8UC4, cv::Scalar(1, 2, 3, 255));
  EXPECT_TRUE(_cv_image_has_alpha(opaque));
  EXPECT_FALSE(frame_has_transparency(opaque));
  cv::Mat one_translucent = opaque.clone();
  // One pixel at 254 is enough, so the answer must come from the alpha values and not from the
  // channel count.
  one_translucent.at<cv::Vec4b>(1, 1)[3] = 254;
  EXPECT_TRUE(frame_has_transparency(one_translucent));
  // Images without a fourth channel, and the empty one, must answer false and not throw.
  for (const cv::Mat& m : {cv::Mat(2, 2, CV_8UC3), cv::Mat(2, 2, CV_8UC1), cv::Mat()}) {
    EXPECT_FALSE(_cv_image_has_alpha(m));
    EXPECT_FALSE(frame_has_transparency(m));
  }

  struct Case {
    const char* extension;
    bool animation;
    bool keep;
  };
  // The extension counts with or without its dot and in either case. In the last row the animation
  // flag overrides the JPEG extension.
  for (const Case& c : {Case{"png", false, true}, Case{".PNG", false, true}, Case{"webp", false, true},
                        Case{"jpg", false, false}, Case{".jpeg", false, false}, Case{"jpg", true, true}}) {
    EXPECT_EQ(_should_preserve_alpha_for_output(c.extension, c.animation), c.keep) << c.extension;
  }
}

TEST(Alpha, LibraryImageToFrame) {
  cv::Mat translucent(1, 2, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  EXPECT_EQ(frame_for_output(translucent, true).type(), CV_8UC4);
  const cv::Mat flat = frame_for_output(translucent, false);
  ASSERT_EQ(flat.type(), CV_8UC3);
  EXPECT_EQ(flat.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));

  const cv::Mat gray(1, 1, CV_8UC1, cv::Scalar(9));
  EXPECT_EQ(frame_for_output(gray, true).at<cv::Vec4b>(0, 0), cv::Vec4b(9, 9, 9, 255));
  EXPECT_EQ(frame_for_output(gray, false).at<cv::Vec3b>(0, 0), cv::Vec3b(9, 9, 9));
  const cv::Mat opaque(1, 1, CV_8UC4, cv::Scalar(4, 5, 6, 255));
  // At alpha 255 the black background adds nothing, so the colour passes through unchanged.
  EXPECT_EQ(composite_onto_background(opaque, Rgb{0, 0, 0}).at<cv::Vec3b>(0, 0), cv::Vec3b(4, 5, 6));
  EXPECT_THROW(frame_for_output(cv::Mat(1, 1, CV_16UC3), true), std::invalid_argument);
}

TEST(Alpha, DecodedImageToBgra) {
  struct Case {
    cv::Mat image;
    cv::Vec4b pixel;
  };
  const std::vector<Case> cases{
      {cv::Mat(2, 3, CV_8UC1, cv::Scalar(9)), {9, 9, 9, 255}},
      {cv::Mat(2, 3, CV_8UC3, cv::Scalar(1, 2, 3)), {1, 2, 3, 255}},
      {cv::Mat(2, 3, CV_8UC4, cv::Scalar(1, 2, 3, 40)), {1, 2, 3, 40}},
  };
  for (const Case& c : cases) {
    const cv::Mat bgra = to_bgra(c.image);
    ASSERT_EQ(bgra.type(), CV_8UC4) << c.image.channels();
    EXPECT_EQ(bgra.size(), c.image.size());
    // Row 1, column 2 is the last pixel of the 2 x 3 image, so a conversion that stopped early
    // would show.
    EXPECT_EQ(bgra.at<cv::Vec4b>(1, 2), c.pixel) << c.image.channels();
  }
  // BGRA comes back as it is, without a copy.
  EXPECT_EQ(to_bgra(cases[2].image).data, cases[2].image.data);
  // The 16-bit and float images are refused for their depth: the same channel counts are accepted
  // at 8 bits.
  for (const cv::Mat& refused : {cv::Mat(), cv::Mat(1, 1, CV_8UC2), cv::Mat(1, 1, CV_16UC4), cv::Mat(1, 1, CV_32FC3)})
    EXPECT_THROW(to_bgra(refused), std::invalid_argument) << refused.type();
}

}  // namespace
}  // namespace vistrel
