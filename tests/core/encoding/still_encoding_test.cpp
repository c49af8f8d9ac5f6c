#include "core/encoding/still_encoding.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

namespace vistrel {
namespace {

TEST(EncoderSettings, ClampAndFallBack) {
  ProcessingSettings s;
  const std::pair<const char*, int> jpeg[] = {{"30", 50}, {"abc", 95}, {" 80 ", 80}, {"101", 100}, {"95.5", 95}};
  for (auto [text, quality] : jpeg) {
    s.jpg_quality_value = text;
    EXPECT_EQ(get_jpeg_quality(s), quality) << text;
  }
  s.png_compression_value = "12";
  EXPECT_EQ(get_png_compression(s), 9);

  const std::pair<const char*, std::optional<int>> colors[] = {
      {" 128 ", 128}, {"1", 2}, {"300", 256}, {"AUTO", std::nullopt}, {"Auto", std::nullopt},
      {"自動", std::nullopt}, {"", std::nullopt}, {"12.5", std::nullopt}};
  for (auto [text, expected] : colors) {
    s.gif_color_choice = text;
    EXPECT_EQ(get_gif_color_override(s, Language::en), expected) << text;
  }
  s.webp_quality_choice = "40";
  EXPECT_EQ(get_webp_quality_override(s, Language::ja), 50);
  s.webp_quality_choice = "100";
  EXPECT_EQ(get_webp_quality_override(s, Language::ja), 100);
}

TEST(EncoderSettings, CustomFrameRates) {
  ProcessingSettings s;
  s.gif_fps_mode = "custom";
  s.gif_fps_value = 120;
  s.webp_fps_mode = "Custom";
  s.webp_fps_value = 12;
  EXPECT_EQ(get_animation_fps_override(s, "gif"), 50);
  EXPECT_EQ(get_animation_fps_override(s, "webp"), std::nullopt);
  EXPECT_EQ(get_animation_fps_override(s, "jpg"), std::nullopt);
  s.output_format = "GIF";
  EXPECT_EQ(get_animation_fps_override(s), 50);
}

TEST(Imencode, JpegFlattensAlphaOntoWhite) {
  ProcessingSettings s;
  cv::Mat bgra(8, 8, CV_8UC4, cv::Scalar(0, 0, 0, 0));  // fully transparent black
  auto [ok, bytes] = imencode_with_settings(".JPG", bgra, s);
  ASSERT_TRUE(ok);
  const cv::Mat decoded = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
  EXPECT_EQ(decoded.channels(), 3);
  EXPECT_GT(cv::mean(decoded)[0], 250);
}

TEST(Imencode, PngCompressionOnlyForFinalPngStills) {
  cv::Mat image(64, 64, CV_8UC4);
  cv::randu(image, 0, 64);
  ProcessingSettings s;
  s.output_format = "png";
  auto size_with = [&](const char* level, bool animation) {
    s.png_compression_value = level;
    auto [ok, bytes] = imencode_with_settings(".png", image, s, animation);
    EXPECT_TRUE(ok);
    EXPECT_EQ(cv::imdecode(bytes, cv::IMREAD_UNCHANGED).channels(), 4);  // alpha kept
    return bytes.size();
  };
  EXPECT_NE(size_with("0", false), size_with("9", false));
  EXPECT_EQ(size_with("0", true), size_with("9", true));
  s.output_format = "gif";
  s.png_compression_value = "0";
  auto [ok, bytes] = imencode_with_settings(".png", image, s);
  EXPECT_EQ(bytes.size(), size_with("9", true));
}

}  // namespace
}  // namespace vistrel
