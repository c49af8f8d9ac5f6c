// The playback frame cache: its two limits, least-recently-used eviction,
// hits and canvas size changes.
#include <gtest/gtest.h>

#include "core/preview/output_result_frame_cache.h"

namespace vistrel {
namespace {

const cv::Size CANVAS(600, 400);

cv::Mat picture(cv::Size size) { return cv::Mat(size, CV_8UC4, cv::Scalar::all(0)); }

TEST(OutputResultFrameCache, EstimatedBytes) {
  EXPECT_EQ(OutputResultFrameCache::_estimate_output_result_cache_bytes({600, 400}), 960000u);
  EXPECT_EQ(OutputResultFrameCache::_estimate_output_result_cache_bytes({0, 0}), 4u);
}

TEST(OutputResultFrameCache, TheFrameLimitBindsSmallPictures) {
  OutputResultFrameCache cache;
  for (int i = 0; i < 300; ++i) {
    cache.insert(i, picture({10, 10}), 40, CANVAS);
    EXPECT_LE(cache.frame_count(), 240u);
  }
  EXPECT_EQ(cache.frame_count(), 240u);
  EXPECT_EQ(cache.order().front(), 60);
  EXPECT_EQ(cache.order().back(), 299);
  EXPECT_EQ(cache.bytes(), 240u * 400u);
}

TEST(OutputResultFrameCache, TheByteBudgetBindsLargePictures) {
  OutputResultFrameCache cache;
  for (int i = 0; i < 100; ++i) cache.insert(i, picture({600, 400}), 40, CANVAS);
  EXPECT_EQ(cache.frame_count(), 69u);  // 69 * 960000 <= 64 MiB < 70 * 960000
  EXPECT_LE(cache.bytes(), OutputResultFrameCache::DEFAULT_LIMIT_BYTES);
  // One picture larger than the whole budget does not stay.
  OutputResultFrameCache small(1000, 0);
  small.insert(1, picture({20, 20}), 40, CANVAS);
  EXPECT_EQ(small.frame_count(), 0u);
  EXPECT_EQ(small.bytes(), 0u);
  small.insert(0, picture({10, 10}), 40, CANVAS);
  EXPECT_EQ(small.order(), std::vector<int>{0});
}

TEST(OutputResultFrameCache, AHitBecomesMostRecentAndDecidesEviction) {
  OutputResultFrameCache cache(0, 3);
  for (int i = 0; i < 3; ++i) cache.insert(i, picture({4, 4}), 10 * (i + 1), CANVAS);
  const auto* hit = cache.find(0, CANVAS);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->duration_ms, 10);
  EXPECT_EQ(cache.order(), (std::vector<int>{1, 2, 0}));
  EXPECT_FALSE(cache.find(7, CANVAS));
  cache.insert(3, picture({4, 4}), 40, CANVAS);
  EXPECT_EQ(cache.order(), (std::vector<int>{2, 0, 3}));  // 1 was the least recently used
  // Storing an index again replaces its entry and makes it the most recent.
  cache.insert(2, picture({8, 8}), 99, CANVAS);
  EXPECT_EQ(cache.order(), (std::vector<int>{0, 3, 2}));
  EXPECT_EQ(cache.find(2, CANVAS)->duration_ms, 99);
  EXPECT_EQ(cache.bytes(), 64u + 64u + 256u);
}

TEST(OutputResultFrameCache, AnotherCanvasSizeEmptiesIt) {
  OutputResultFrameCache cache;
  cache.insert(0, picture({4, 4}), 40, CANVAS);
  cache.insert(1, picture({4, 4}), 40, CANVAS);
  EXPECT_FALSE(cache.find(0, {601, 400}));
  EXPECT_EQ(cache.frame_count(), 0u);
  EXPECT_EQ(cache.bytes(), 0u);
  EXPECT_EQ(cache.canvas_size(), cv::Size(601, 400));
  cache.insert(5, picture({4, 4}), 40, {601, 400});
  cache.insert(6, picture({4, 4}), 40, CANVAS);  // made for another size: the old ones go
  EXPECT_EQ(cache.order(), std::vector<int>{6});
  cache.reset();
  EXPECT_FALSE(cache.canvas_size());
}

}  // namespace
}  // namespace vistrel
