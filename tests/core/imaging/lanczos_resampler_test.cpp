#include "core/imaging/lanczos_resampler.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "core/imaging/image_file.h"

namespace vistrel {
namespace {

const std::string DATA = std::string(VISTREL_TEST_DATA_DIR) + "/imaging/";

// The references were made by an image library's Lanczos resize
// (tests/data/imaging/make_reference.py): shrinking, enlarging, one axis
// shrinking while the other grows, and very small targets.
TEST(LanczosResampler, MatchesTheReferenceToTheBit) {
  for (const char* source : {"src_gray_53x41", "src_rgb_64x48", "src_rgba_40x30"}) {
    const cv::Mat image = read_image_file(DATA + source + ".png");
    for (cv::Size size : {cv::Size(32, 32), cv::Size(17, 9), cv::Size(150, 101), cv::Size(200, 7), cv::Size(64, 20),
                          cv::Size(3, 3)}) {
      SCOPED_TRACE(std::string(source) + " to " + std::to_string(size.width) + "x" + std::to_string(size.height));
      const cv::Mat expected = read_image_file(DATA + source + "__" + std::to_string(size.width) + "x" +
                                               std::to_string(size.height) + ".png");
      const cv::Mat got = resize_lanczos(image, size);
      ASSERT_EQ(got.type(), expected.type());
      ASSERT_EQ(got.size(), size);
      EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0);
    }
  }
}

// Frames for animations arrive as BGRA; an opaque one must come out as its
// colour channels do, with alpha still 255, at the full size of a frame too.
TEST(LanczosResampler, AnOpaqueFourChannelPictureMatchesItsColourChannels) {
  cv::Mat large(1080, 1920, CV_8UC3);
  cv::randu(large, 0, 256);
  for (const auto& [colour, sizes] :
       {std::pair(read_image_file(DATA + "src_rgb_64x48.png"), std::vector<cv::Size>{{32, 32}, {150, 101}, {3, 3}}),
        std::pair(large, std::vector<cv::Size>{{1280, 720}, {1152, 648}})}) {
    cv::Mat bgra;
    cv::cvtColor(colour, bgra, cv::COLOR_BGR2BGRA);
    for (cv::Size size : sizes) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
      cv::Mat expected;
      cv::cvtColor(resize_lanczos(colour, size), expected, cv::COLOR_BGR2BGRA);
      EXPECT_EQ(cv::norm(resize_lanczos(bgra, size), expected, cv::NORM_INF), 0.0);
    }
  }
}

TEST(LanczosResampler, SameSizeCopiesAndBadInputsAreRefused) {
  const cv::Mat image(3, 4, CV_8UC3, cv::Scalar(1, 2, 3));
  const cv::Mat copy = resize_lanczos(image, image.size());
  EXPECT_NE(copy.data, image.data);
  EXPECT_EQ(cv::norm(copy, image, cv::NORM_INF), 0.0);
  EXPECT_THROW(resize_lanczos(image, cv::Size(0, 3)), std::invalid_argument);
  EXPECT_THROW(resize_lanczos(cv::Mat(), cv::Size(2, 2)), std::invalid_argument);
  EXPECT_THROW(resize_lanczos(cv::Mat(2, 2, CV_32FC1), cv::Size(1, 1)), std::invalid_argument);
  // A flat picture stays flat at any size.
  const cv::Mat flat(37, 23, CV_8UC1, cv::Scalar(200));
  EXPECT_EQ(cv::norm(resize_lanczos(flat, cv::Size(5, 90)), cv::Mat(90, 5, CV_8UC1, cv::Scalar(200)), cv::NORM_INF), 0.0);
}

}  // namespace
}  // namespace vistrel
