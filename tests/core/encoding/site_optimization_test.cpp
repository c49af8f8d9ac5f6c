#include "core/encoding/site_optimization.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include "core/platform/paths.h"
#include "core/platform/thread_pool.h"
#include "support/env_guard.h"
#include "support/recording_reporter.h"
#include "support/small_disk.h"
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

  // Noisy stills compress badly, so their size follows their area. Returns
  // each file's bytes; `jpeg_quality` 0 keeps the encoder's default.
  std::vector<std::string> write_stills(int count, cv::Size size, const char* extension = ".jpg",
                                        int jpeg_quality = 0) {
    cv::RNG rng(7);
    std::vector<std::string> written;
    for (int i = 0; i < count; ++i) {
      cv::Mat image(size, CV_8UC3);
      rng.fill(image, cv::RNG::UNIFORM, 0, 255);
      const fs::path path = folder / ("frame_" + std::to_string(i) + extension);
      std::vector<int> params;
      if (jpeg_quality > 0) params = {cv::IMWRITE_JPEG_QUALITY, jpeg_quality};
      cv::imwrite(path.string(), image, params);
      written.push_back(testing::read_file(path));
    }
    return written;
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
  // A private temporary folder: other programs come and go in the shared one.
  testing::EnvGuard env;
  env.set("TMPDIR", (dir / "tmp").string());
  fs::create_directories(dir / "tmp");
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
  // Left half transparent, right half opaque red.
  cv::Mat picture(100, 100, CV_8UC4, cv::Scalar(0, 0, 255, 255));
  picture(cv::Rect(0, 0, 50, 100)).setTo(cv::Scalar(0, 0, 255, 0));
  cv::imwrite((folder / "a.png").string(), picture);
  // A still named .jpg that holds alpha (PNG bytes): its JPEG rewrite must flatten it.
  std::vector<unsigned char> png_bytes;
  cv::imencode(".png", picture, png_bytes);
  testing::write_file(folder / "b.jpg", std::string(png_bytes.begin(), png_bytes.end()));

  ASSERT_EQ(resize_image_file(reporter, folder / "a.png", 0.5, 90, std::nullopt, std::nullopt, false),
            StillRewrite::done);
  const cv::Mat png = cv::imread((folder / "a.png").string(), cv::IMREAD_UNCHANGED);
  EXPECT_EQ(png.channels(), 4);
  EXPECT_EQ(png.size(), cv::Size(50, 50));
  EXPECT_EQ(png.at<cv::Vec4b>(25, 5)[3], 0);

  ASSERT_EQ(resize_image_file(reporter, folder / "b.jpg", 0.5, 90, std::nullopt, std::nullopt, false),
            StillRewrite::done);
  const std::string jpeg = testing::read_file(folder / "b.jpg");
  ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8");  // now a real JPEG
  const cv::Mat flattened = cv::imread((folder / "b.jpg").string(), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(flattened.channels(), 3);
  EXPECT_EQ(flattened.size(), cv::Size(50, 50));
  const cv::Vec3b white_side = flattened.at<cv::Vec3b>(25, 5);   // transparent became white
  const cv::Vec3b red_side = flattened.at<cv::Vec3b>(25, 45);
  for (int c = 0; c < 3; ++c) EXPECT_GE(white_side[c], 245) << c;
  EXPECT_GE(red_side[2], 230);
  EXPECT_LE(red_side[0], 25);

  testing::write_file(folder / "c.jpg", "not an image");
  EXPECT_EQ(resize_image_file(reporter, folder / "c.jpg", 0.5, 90, std::nullopt, std::nullopt, false),
            StillRewrite::failed);
  EXPECT_EQ(reporter.log_keys().back(), "log.image_load_failed");
}

// Stills small at a low JPEG quality grow when rewritten at 95: with a
// per-file size cap between the two, backing up and putting back work but
// every rewrite fails the way it does on a full disk.
TEST_F(SiteOptimization, AStillThatCannotBeRewrittenEndsWithTheOriginalsBack) {
  const std::vector<std::string> originals = write_stills(3, {160, 120}, ".jpg", 20);
  const double limit = total_mb() * 0.9;
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit cap = old;
  cap.rlim_cur = originals[0].size() + 4096;
  ::setrlimit(RLIMIT_FSIZE, &cap);
  const SiteOptimizationResult result = optimize({limit, std::nullopt, std::nullopt, std::nullopt}, "Pixiv");
  ::setrlimit(RLIMIT_FSIZE, &old);

  EXPECT_TRUE(result.write_failed);
  EXPECT_TRUE(reporter.logged("log.image_save_error"));
  EXPECT_TRUE(reporter.logged("log.site_originals_restored"));
  EXPECT_FALSE(reporter.logged("log.site_optimization_complete"));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(testing::read_file(folder / ("frame_" + std::to_string(i) + ".jpg")), originals[i]) << i;
  EXPECT_EQ(_collect_image_files(folder).size(), 3u);
}

// On a disk that is full, even putting the originals back fails: the backup
// folder then holds their only whole copies, so it stays and the log says where.
TEST_F(SiteOptimization, WhenTheOriginalsCannotBePutBackTheBackupStays) {
  testing::SmallDisk disk(dir / "disk", 256 * 1024);
  VISTREL_REQUIRE_SMALL_DISK(disk);
  testing::EnvGuard env;
  env.set("TMPDIR", (dir / "tmp").string());
  fs::create_directories(dir / "tmp");
  folder = disk.path();
  const std::vector<std::string> originals = write_stills(4, {200, 200}, ".jpg", 30);
  // Fill what is left of the disk.
  std::string filler(4096, 'x');
  for (int i = 0; std::FILE* f = std::fopen((folder / ("fill" + std::to_string(i))).c_str(), "wb"); ++i) {
    const bool full = std::fwrite(filler.data(), 1, filler.size(), f) < filler.size() || std::fflush(f) != 0;
    std::fclose(f);
    if (full) break;
  }
  const SiteOptimizationResult result = optimize({total_mb() * 0.9, std::nullopt, std::nullopt, std::nullopt}, "X");

  EXPECT_TRUE(result.write_failed);
  EXPECT_TRUE(reporter.logged("log.site_backup_kept"));
  EXPECT_FALSE(reporter.logged("log.site_optimization_complete"));
  // Every still under its final name is whole, and the backup has them all.
  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator(dir / "tmp")) backups.push_back(entry.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_NE(line("log.site_backup_kept").find(backups[0].string()), std::string::npos);
  for (int i = 0; i < 4; ++i) {
    const std::string name = "frame_" + std::to_string(i) + ".jpg";
    EXPECT_EQ(testing::read_file(backups[0] / name), originals[i]) << name;
    EXPECT_FALSE(cv::imread((folder / name).string()).empty()) << name;
  }
}

// The temporary folder lies on a full disk while the output folder has room:
// the stills stay as they are, and the log names the folder that is full.
TEST_F(SiteOptimization, ABackupThatDoesNotFitNamesTheTemporaryFolder) {
  testing::SmallDisk disk(dir / "tmp", 64 * 1024);
  VISTREL_REQUIRE_SMALL_DISK(disk);
  testing::EnvGuard env;
  env.set("TMPDIR", disk.path().string());
  const std::vector<std::string> originals = write_stills(4, {200, 200}, ".jpg", 95);
  const SiteOptimizationResult result = optimize({total_mb() * 0.5, std::nullopt, std::nullopt, std::nullopt}, "X");

  EXPECT_TRUE(result.backup_failed);
  EXPECT_FALSE(result.write_failed);
  const std::string text = line("log.site_backup_failed");
  EXPECT_NE(text.find("temporary folder " + disk.path().string() + " (No space left on device)"), std::string::npos)
      << text;
  EXPECT_FALSE(reporter.logged("log.site_trial_scale"));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(testing::read_file(folder / ("frame_" + std::to_string(i) + ".jpg")), originals[i]) << i;
  EXPECT_TRUE(fs::is_empty(disk.path()));  // the part of the backup that fitted is gone
}

// A stop asked for at any moment of the fitting (before it, while the
// originals are backed up, while a pass rewrites the stills, between passes)
// ends it there: no further pass, every still byte for byte as it was
// written, the backup gone, and the result says it stopped.
TEST_F(SiteOptimization, AStopEndsTheFittingWithTheStillsUnchanged) {
  testing::EnvGuard env;
  env.set("TMPDIR", (dir / "tmp").string());
  fs::create_directories(dir / "tmp");
  const std::vector<std::string> originals = write_stills(6, {160, 120});
  // About half: the first pass (at 0.79) is still over, the second may meet it.
  const double limit = total_mb() * 0.5;
  struct Case {
    const char* name;
    const char* stop_at;  // the log line after which the stop comes
    int trials;           // trial lines logged before the stop took effect
  };
  const Case cases[] = {
      {"before the fitting", nullptr, 0},
      {"while the originals are backed up", "log.site_backup_in_progress", 0},
      {"while a pass rewrites the stills", "log.site_trial_scale", 1},
      {"between passes", "log.site_trial_result", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> stop{c.stop_at == nullptr};
    testing::RecordingReporter log{Language::en};
    log.on_log = [&](std::string_view key) {
      if (c.stop_at && key == c.stop_at) stop = true;
    };
    const SiteOptimizationResult result = optimize_for_site({.folder = folder,
                                                             .limits = {limit, std::nullopt, std::nullopt, std::nullopt},
                                                             .site_label = "X",
                                                             .jpeg_quality = 95,
                                                             .reporter = log,
                                                             .pool = pool,
                                                             .stop_requested = &stop});
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.write_failed);
    const auto keys = log.log_keys();
    EXPECT_EQ(keys.back(), "log.site_optimization_stopped");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "log.site_trial_scale"), c.trials);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "log.site_optimization_complete"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "log.site_min_scale_exceeded"), 0);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(testing::read_file(folder / ("frame_" + std::to_string(i) + ".jpg")), originals[i]) << i;
    EXPECT_EQ(_collect_image_files(folder).size(), 6u);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  }
}

// The temporary folder as TMPDIR names it: empty means the system's default;
// a folder that is missing, or a file, is named in the log with the reason,
// and the stills stay as they were.
TEST_F(SiteOptimization, TheTemporaryFolderIsTheSystemsOrNamedWhenItRefuses) {
  const std::vector<std::string> originals = write_stills(3, {160, 120});
  testing::write_file(dir / "a-file", "not a folder");
  struct Case {
    const char* name;
    std::string tmpdir;
    std::optional<std::string> refusal;  // absent: the backup is made
  };
  const Case cases[] = {
      {"empty", "", std::nullopt},
      {"missing", (dir / "missing").string(), "temporary folder " + (dir / "missing").string() + " (No such file or directory)"},
      {"a file", (dir / "a-file").string(), "temporary folder " + (dir / "a-file").string() + " (Not a directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) testing::write_file(folder / ("frame_" + std::to_string(i) + ".jpg"), originals[i]);
    testing::EnvGuard env;
    env.set("TMPDIR", c.tmpdir);
    reporter.clear();
    const SiteOptimizationResult result = optimize({total_mb() * 0.5, std::nullopt, std::nullopt, std::nullopt}, "X");
    EXPECT_EQ(result.backup_failed, c.refusal.has_value());
    if (c.refusal) {
      const std::string text = line("log.site_backup_failed");
      EXPECT_NE(text.find(*c.refusal), std::string::npos) << text;
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(testing::read_file(folder / ("frame_" + std::to_string(i) + ".jpg")), originals[i]) << i;
    } else {
      EXPECT_TRUE(reporter.logged("log.site_trial_scale"));
    }
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// Backups in the temporary folder that a killed program left: removed when
// their mark is held by nobody and their process is gone. One whose program
// still runs, one kept on purpose (no mark), and anything that only bears
// the name stay.
TEST_F(SiteOptimization, BackupsOfAProgramThatIsGoneAreCleared) {
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  // A process id that no process has: a child that has ended and been reaped.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // A running program that holds its mark, as optimize_for_site does.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const fs::path living_folder = tmp / "site_optimize_0_0";  // renamed once its id is known
  fs::create_directories(living_folder);
  const std::string living_mark = (living_folder / ".vistrel-owner").string();
  const pid_t living = ::fork();
  if (living == 0) {
    const int fd = ::open(living_mark.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1) ::_exit(1);
    while (true) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const std::string living_name = "site_optimize_" + std::to_string(living) + "_0";
  fs::rename(living_folder, tmp / living_name);

  auto backup = [&](const std::string& name, bool mark) {
    fs::create_directories(tmp / name);
    testing::write_file(tmp / name / "frame_0.jpg", "a still");
    if (mark) testing::write_file(tmp / name / ".vistrel-owner", "");
  };
  const std::string id = std::to_string(gone);
  backup("site_optimize_" + id + "_0", true);   // killed: goes
  backup("site_optimize_" + id + "_1", true);   // killed: goes
  backup("site_optimize_" + id + "_2", false);  // kept on purpose: stays
  backup("site_optimize_" + id + "_x", true);   // not one of ours: stays
  backup("site_optimize_kept", true);           // nor this
  fs::create_directory_symlink(tmp / ("site_optimize_" + id + "_2"), tmp / ("site_optimize_" + id + "_3"));

  clear_abandoned_backups(tmp);
  ::kill(living, SIGKILL);
  ::waitpid(living, nullptr, 0);

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected{living_name, "site_optimize_" + id + "_2", "site_optimize_" + id + "_3",
                                    "site_optimize_" + id + "_x", "site_optimize_kept"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(testing::read_file(tmp / ("site_optimize_" + id + "_2") / "frame_0.jpg"), "a still");
}

}  // namespace
}  // namespace vistrel
