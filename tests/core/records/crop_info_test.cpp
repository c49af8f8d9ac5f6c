#include "core/records/crop_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vistrel {
namespace {

TEST(CropInfo, Normalisation) {
  struct Case {
    std::optional<CropInfo> in;
    CropInfo out;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases{
      {std::nullopt, {}},
      {CropInfo{0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
      {CropInfo{-0.5, 1.5, 0.0, 0.0}, {0.0, 0.999 * 0.998 / 0.999, 0.0, 0.0}},
      {CropInfo{0.6, 0.6, 0.0, 0.0}, {0.6 * 0.998 / 1.2, 0.6 * 0.998 / 1.2, 0.0, 0.0}},
      {CropInfo{0.5, 0.499, 0.0, 0.0}, {0.5 * 0.998 / 0.999, 0.499 * 0.998 / 0.999, 0.0, 0.0}},
      {CropInfo{0.5, 0.498, 0.7, 0.7}, {0.5, 0.498, 0.499, 0.499}},
      {CropInfo{0.1, nan, 0.0, 0.0}, {}},
      {CropInfo{0.1, 0.0, std::numeric_limits<double>::infinity(), 0.0}, {}},
  };
  for (const auto& c : cases) {
    const CropInfo got = _normalize_crop_info(c.in);
    EXPECT_NEAR(got.top, c.out.top, 1e-12);
    EXPECT_NEAR(got.bottom, c.out.bottom, 1e-12);
    EXPECT_NEAR(got.left, c.out.left, 1e-12);
    EXPECT_NEAR(got.right, c.out.right, 1e-12);
  }
  EXPECT_NEAR(_normalize_crop_info(CropInfo{0.6, 0.6, 0, 0}).top, 0.499, 1e-12);
  EXPECT_FALSE(_has_crop_info(std::nullopt));
  EXPECT_FALSE(_has_crop_info(CropInfo{}));
  EXPECT_FALSE(_has_crop_info(CropInfo{-0.2, 0, 0, 0}));
  EXPECT_TRUE(_has_crop_info(CropInfo{0, 0, 0, 0.001}));
}

TEST(CropInfo, PixelRule) {
  // int() truncates: 0.3 of 3 columns is 0, 0.3 of 10 is 3.
  EXPECT_EQ(crop_region_by_ratio({3, 5}, CropInfo{0, 0, 0.3, 0.3}), cv::Rect(0, 0, 3, 5));
  EXPECT_EQ(crop_region_by_ratio({10, 5}, CropInfo{0, 0, 0.3, 0.3}), cv::Rect(3, 0, 4, 5));
  EXPECT_EQ(crop_region_by_ratio({1920, 1080}, CropInfo{0.13, 0.13, 0, 0}), cv::Rect(0, 140, 1920, 800));
  EXPECT_EQ(crop_region_by_ratio({7, 7}, std::nullopt), cv::Rect(0, 0, 7, 7));
  // Normalised crops always leave a row and a column, even of a tiny frame.
  EXPECT_EQ(crop_region_by_ratio({2, 2}, CropInfo{0.9, 0.9, 0.9, 0.9}), cv::Rect(0, 0, 2, 2));
  EXPECT_EQ(crop_region_by_ratio({1000, 1000}, CropInfo{0.9, 0.9, 0.9, 0.9}), cv::Rect(499, 499, 2, 2));

  cv::Mat image(10, 10, CV_8UC4, cv::Scalar::all(0));
  const cv::Mat cropped = crop_frame_by_ratio(image, CropInfo{0.2, 0.1, 0.3, 0.3});
  EXPECT_EQ(cropped.size(), cv::Size(4, 7));
  EXPECT_EQ(cropped.data, image.ptr(2, 3));  // a view, not a copy
  EXPECT_EQ(crop_frame_by_ratio(image, CropInfo{}).data, image.data);
}

// A crop the user drew keeps the size the dialog showed: the exact size
// rounded half to even, where truncating each edge may add a pixel to one
// side of a square only.
TEST(CropInfo, CropsAsDrawnKeepTheRoundedSize) {
  // A square of 50.3 px at (10.8, 5.2) on a 127 x 73 frame, shown as 50 x 50.
  const cv::Size odd(127, 73);
  const CropInfo square{5.2 / 73, (73 - 55.5) / 73, 10.8 / 127, (127 - 61.1) / 127};
  EXPECT_EQ(crop_region_by_ratio(odd, square).size(), cv::Size(52, 51));  // each edge truncated
  const struct {
    cv::Size size;
    CropInfo crop;
    cv::Rect kept;
  } cases[] = {
      {odd, square, {11, 5, 50, 50}},
      // Fractions that are quotients of whole pixels give those pixels back
      // (1 / 49 * 49 lands a hair below 1).
      {{49, 49}, {1.0 / 49, 1.0 / 49, 1.0 / 49, 1.0 / 49}, {1, 1, 47, 47}},
      // Half a pixel rounds to even, on the size as on the first pixel.
      {{640, 480}, {0.1, 0.1, 0.25390625, 0.1}, {162, 48, 414, 384}},
      {{1920, 1080}, {0.13, 0.13, 0, 0}, {0, 140, 1920, 799}},
      // A crop that keeps under half a pixel of a small frame keeps it whole.
      {{10, 10}, {0, 0, 0.5, 0.49}, {0, 0, 10, 10}},
      {{7, 7}, {}, {0, 0, 7, 7}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(crop_region_by_ratio(c.size, c.crop, CropRounding::as_drawn), c.kept) << c.size << " " << c.kept;

  cv::Mat image(73, 127, CV_8UC3, cv::Scalar::all(0));
  const cv::Mat cropped = crop_frame_by_ratio(image, square, CropRounding::as_drawn);
  EXPECT_EQ(cropped.size(), cv::Size(50, 50));
  EXPECT_EQ(cropped.data, image.ptr(5, 11));
}

}  // namespace
}  // namespace vistrel
