/*
 * Encodes small in-memory images with imencode_with_settings and decodes the bytes again, so alpha
 * handling shows in the pixels a reader gets back. The PNG level changes no pixels, so those
 * checks compare byte counts.
 */
#include "core/encoding/still_encoding.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

namespace vistrel {
namespace {

TEST(Imencode, JpegFlattensAlphaOntoWhite) {
  ProcessingSettings s;
  cv::Mat bgra(8, 8, CV_8UC4, cv::Scalar(0, 0, 0, 0));  // fully transparent black
  auto [ok, bytes] = imencode_with_settings(".JPG", bgra, s);
  ASSERT_TRUE(ok);
  const cv::Mat decoded = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
  EXPECT_EQ(decoded.channels(), 3);
  // JPEG is lossy, hence a bound instead of exactly 255; black kept as black would average near 0.
  EXPECT_GT(cv::mean(decoded)[0], 250);
}

TEST(Imencode, PngCompressionOnlyForFinalPngStills) {
  cv::Mat image(64, 64, CV_8UC4);
  cv::randu(image, 0, 64);
  ProcessingSettings s;
  s.output_format = OutputFormat::png;
  auto size_with = [&](int level, bool animation) {
    s.png_compression = level;
    auto [ok, bytes] = imencode_with_settings(".png", image, s, animation);
    EXPECT_TRUE(ok);
    EXPECT_EQ(cv::imdecode(bytes, cv::IMREAD_UNCHANGED).channels(), 4);  // alpha kept
    return bytes.size();
  };
  EXPECT_NE(size_with(0, false), size_with(9, false));
  EXPECT_EQ(size_with(0, true), size_with(9, true));
  // With GIF as the output format the level must be ignored: 0 here gives the same size as 9.
  s.output_format = OutputFormat::gif;
  s.png_compression = 0;
  auto [ok, bytes] = imencode_with_settings(".png", image, s);
  EXPECT_EQ(bytes.size(), size_with(9, true));
}

}  // namespace
}  // namespace vistrel
