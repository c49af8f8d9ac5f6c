/*
 * Checks the animated image reader on WebP files that the test support code writes from small BGRA
 * images. Files are opened from memory through open_animated_image, and frames are then fetched by
 * index with seek. Covered are an animation with its timing and alpha, a still file, and files
 * that must be refused with ImageReadError.
 */
#include <gtest/gtest.h>

#include "core/imaging/animated_image_reader.h"
#include "support/animation_files.h"

namespace vistrel {
namespace {

// cv::Mat takes rows before columns, hence `h` before `w`.
cv::Mat filled(cv::Scalar bgra, int w = 6, int h = 4) { return cv::Mat(h, w, CV_8UC4, bgra); }

TEST(WebpReader, ReadsAnimatedFramesDurationsAndAlpha) {
  cv::Mat second = filled({0, 255, 0, 255});
  // A half-transparent corner of 3x2 pixels on an opaque frame shows that alpha is kept per pixel,
  // not per frame.
  second(cv::Rect(0, 0, 3, 2)).setTo(cv::Scalar(10, 20, 30, 128));
  const std::vector<cv::Mat> frames{filled({255, 0, 0, 255}), second, filled({0, 0, 0, 0})};
  const auto reader = open_animated_image(testing::write_animated_webp(frames, {100, 40, 250}));
  EXPECT_EQ(reader->format(), AnimatedImageFormat::webp);
  ASSERT_EQ(reader->frame_count(), 3);
  EXPECT_TRUE(reader->is_animated());
  EXPECT_EQ(reader->canvas_size(), cv::Size(6, 4));
  EXPECT_EQ(reader->frame_duration_ms(0), 100);
  EXPECT_EQ(reader->frame_duration_ms(1), 40);
  EXPECT_EQ(reader->frame_duration_ms(2), 250);
  // Lossless frames come back exactly, alpha included; going back re-decodes.
  for (int i : {0, 1, 2, 1, 0}) {
    SCOPED_TRACE(i);
    const cv::Mat& got = reader->seek(i);
    ASSERT_EQ(got.type(), CV_8UC4);
    cv::Mat expected = frames[static_cast<std::size_t>(i)];
    if (i == 2) {
      // Fully transparent pixels may carry any colour; only alpha is fixed.
      std::vector<cv::Mat> planes;
      cv::split(got, planes);
      EXPECT_EQ(cv::countNonZero(planes[3]), 0);
    } else {
      EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0);
    }
  }
}

TEST(WebpReader, StillFileIsOneFrameWithoutDuration) {
  const auto reader = open_animated_image(testing::write_still_webp(filled({1, 2, 3, 255}, 5, 3)));
  EXPECT_EQ(reader->frame_count(), 1);
  EXPECT_FALSE(reader->is_animated());
  EXPECT_EQ(reader->frame_duration_ms(0), std::nullopt);
  // Row 2, column 4 is the last pixel of the 5x3 image.
  EXPECT_EQ(reader->seek(0).at<cv::Vec4b>(2, 4), cv::Vec4b(1, 2, 3, 255));
}

TEST(WebpReader, RefusesTruncatedAndOversizedFiles) {
  const auto bytes = testing::write_animated_webp({filled({1, 1, 1, 255}), filled({2, 2, 2, 255})}, {50, 50});
  // 12 bytes hold just the RIFF header; the other cuts end halfway and one byte before the end.
  for (std::size_t cut : {std::size_t{12}, bytes.size() / 2, bytes.size() - 1})
    EXPECT_THROW(open_animated_image(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))),
                 ImageReadError)
        << cut;
  // The extended header declares the canvas as width - 1 and height - 1 in 24 bits each.
  auto huge = bytes;
  // The VP8X chunk starts at byte 12 and its payload at 20. Four bytes of flags come first, so the
  // width is at 24 to 26 and the height at 27 to 29.
  ASSERT_EQ(std::string(huge.begin() + 12, huge.begin() + 16), "VP8X");
  for (int i : {24, 27}) {
    // 19999 is 0x4E1F, written low byte first as 1F 4E 00.
    const int v = 20000 - 1;
    huge[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v & 0xff);
    huge[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>((v >> 8) & 0xff);
    huge[static_cast<std::size_t>(i + 2)] = static_cast<std::uint8_t>(v >> 16);
  }
  try {
    open_animated_image(huge);
    // Without this line a file that opened would let the test pass, since the check of the message
    // sits in the handler.
    ADD_FAILURE() << "opened";
  } catch (const ImageReadError& e) {
    EXPECT_NE(std::string(e.what()).find("over the limit"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vistrel
