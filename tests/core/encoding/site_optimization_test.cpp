#include "core/encoding/site_optimization.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include "core/platform/paths.h"
#include "core/platform/thread_pool.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

struct SiteOptimization : ::testing::Test {
  testing::TempDir dir;
  testing::RecordingReporter reporter{Language::en};
  ThreadPool pool;
  fs::path folder = dir / "stills";
  SiteOptimization() { fs::create_directories(folder); }

  SiteOptimizationResult optimize(const StillLimits& limits, std::optional<std::string> site_label = std::nullopt) {
    return optimize_for_site({.folder = folder,
                              .limits = limits,
                              .site_label = std::move(site_label),
                              .jpeg_quality = 95,
                              .reporter = reporter,
                              .pool = pool});
  }

  // Noisy stills compress badly, so their size follows their area.
  void write_stills(int count, cv::Size size, const char* extension = ".jpg") {
    cv::RNG rng(7);
    for (int i = 0; i < count; ++i) {
      cv::Mat image(size, CV_8UC3);
      rng.fill(image, cv::RNG::UNIFORM, 0, 255);
      cv::imwrite((folder / ("frame_" + std::to_string(i) + extension)).string(), image);
    }
  }
  double total_mb() { return get_total_file_size(folder) / 1048576.0; }
  std::string line(const char* key) {
    for (const auto& e : reporter.events())
      if (e.key == key) return e.text;
    return {};
  }
};

TEST_F(SiteOptimization, TotalLimitStartsAboveTheEstimate) {
  write_stills(6, {160, 120});
  // Two thirds of the current total, as 30 MB is of 45 MB.
  const double limit = total_mb() * 2.0 / 3.0;
  const double result = optimize({limit, std::nullopt, std::nullopt, std::nullopt}, "Pixiv").total_size_mb;
  EXPECT_EQ(line("log.site_scale_estimated"), "Pixiv: estimated scale 0.80 → start 0.90.");
  EXPECT_EQ(line("log.site_scale_list"), "Pixiv: scale trials [0.8958, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2]");
  EXPECT_LE(result, limit);
  EXPECT_TRUE(reporter.logged("log.site_optimization_complete"));
  EXPECT_LT(cv::imread((folder / "frame_0.jpg").string()).cols, 160);
}

TEST_F(SiteOptimization, DimensionsAloneAreFixedInTheFirstPass) {
  write_stills(3, {192, 108});
  optimize({std::nullopt, std::nullopt, 128, std::nullopt}, "X");
  EXPECT_EQ(line("log.site_scale_estimated"), "X: estimated scale 0.67 → start 0.67.");
  EXPECT_EQ(reporter.of_kind(testing::ReportEvent::Kind::log).size(), 5u);  // estimate, list, backup, trial, done
  EXPECT_EQ(cv::imread((folder / "frame_2.jpg").string()).size(), cv::Size(128, 72));
}

TEST_F(SiteOptimization, PerFileLimitEstimate) {
  write_stills(2, {200, 150});
  std::int64_t largest = 0;
  for (const auto& f : _collect_image_files(folder)) largest = std::max<std::int64_t>(largest, fs::file_size(f));
  const double limit = largest * 0.8 / 1048576.0;  // as 8 MB is of 10 MB
  optimize({std::nullopt, limit, std::nullopt, std::nullopt}, "Pixiv");
  EXPECT_EQ(line("log.site_scale_estimated"), "Pixiv: estimated scale 0.87 → start 0.97.");
}

TEST_F(SiteOptimization, NothingToDo) {
  const auto temp_before = std::distance(fs::directory_iterator(fs::temp_directory_path()), fs::directory_iterator());
  EXPECT_EQ(optimize({1.0, 1.0, 100, 100}).total_size_mb, 0.0);
  EXPECT_EQ(reporter.log_keys(), (std::vector<std::string>{"log.site_no_images"}));

  write_stills(2, {64, 48});
  const auto stamp = fs::last_write_time(folder / "frame_0.jpg");
  optimize({10.0, 10.0, 640, 480});
  EXPECT_EQ(reporter.log_keys().back(), "log.site_optimization_complete");
  EXPECT_EQ(fs::last_write_time(folder / "frame_0.jpg"), stamp);
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::temp_directory_path()), fs::directory_iterator()), temp_before);
}

TEST_F(SiteOptimization, UnreachableLimitsEndAtTheSmallestScale) {
  write_stills(2, {100, 100});
  optimize({0.000001, std::nullopt, std::nullopt, std::nullopt}, "Zenn");
  EXPECT_EQ(reporter.log_keys().back(), "log.site_min_scale_exceeded");
  // The estimate bottoms out at 0.01, so the only trial is 0.11.
  EXPECT_EQ(line("log.site_scale_list"), "Zenn: scale trials [0.11]");
  EXPECT_EQ(cv::imread((folder / "frame_0.jpg").string()).size(), cv::Size(11, 11));
  EXPECT_EQ(_collect_image_files(folder).size(), 2u);
}

TEST_F(SiteOptimization, PngKeepsAlphaJpegIsFlattened) {
  cv::Mat transparent(100, 100, CV_8UC4, cv::Scalar(0, 0, 255, 0));
  cv::imwrite((folder / "a.png").string(), transparent);
  cv::imwrite((folder / "b.jpg").string(), cv::Mat(100, 100, CV_8UC3, cv::Scalar(0, 0, 255)));
  ASSERT_TRUE(resize_image_file(reporter, folder / "a.png", 0.5, 90, std::nullopt, std::nullopt, false));
  const cv::Mat png = cv::imread((folder / "a.png").string(), cv::IMREAD_UNCHANGED);
  EXPECT_EQ(png.channels(), 4);
  EXPECT_EQ(png.size(), cv::Size(50, 50));
  testing::write_file(folder / "c.jpg", "not an image");
  EXPECT_FALSE(resize_image_file(reporter, folder / "c.jpg", 0.5, 90, std::nullopt, std::nullopt, false));
  EXPECT_EQ(reporter.log_keys().back(), "log.image_load_failed");
}

}  // namespace
}  // namespace vistrel
