// What vistrel-cli leaves behind when the disk fills up, when it is killed,
// and when several runs share one output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <set>
#include <thread>

#include "cli/cli_runner.h"
#include "support/env_guard.h"
#include "support/small_disk.h"
#include "support/synthetic_video.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::run_cli;
using testing::TempDir;

cv::Mat noise_frame(int i, cv::Size size) {
  cv::Mat frame(size, CV_8UC3);
  cv::RNG(static_cast<std::uint64_t>(i) + 1).fill(frame, cv::RNG::UNIFORM, 0, 256);
  return frame;
}

// A lossless video of noise, which no encoder can make small.
void write_noise_video(const fs::path& path, int frames, double fps, cv::Size size) {
  testing::write_video(path, {.frames = frames, .fps = fps, .size = size,
                              .fourcc = cv::VideoWriter::fourcc('F', 'F', 'V', '1'),
                              .frame = [size](int i) { return noise_frame(i, size); }});
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A PNG is whole when it ends with its IEND chunk and decodes.
bool whole_png(const fs::path& path) {
  const std::string bytes = testing::read_file(path);
  static const std::string iend("IEND\xAE\x42\x60\x82", 8);
  return bytes.size() > iend.size() && bytes.compare(bytes.size() - iend.size(), iend.size(), iend) == 0 &&
         !cv::imread(path.string(), cv::IMREAD_UNCHANGED).empty();
}

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

// Stills and an image sequence on a disk that fills up after a few frames:
// one save error, the input fails at once, the summary, exit status and JSON
// agree, and nothing half-written is left under a final name.
TEST(CliRobustness, AFullDiskFailsTheInputAtOnce) {
  TempDir dir;
  testing::SmallDisk disk(dir / "disk", 1024 * 1024);
  VISTREL_REQUIRE_SMALL_DISK(disk);
  const cv::Size size(320, 240);  // about 230 KB as PNG: the disk holds four
  write_noise_video(dir / "clip.avi", 60, 30.0, size);
  fs::create_directories(dir / "images");
  for (int i = 0; i < 12; ++i)
    cv::imwrite((dir / "images" / ("img" + std::to_string(i) + ".png")).string(), noise_frame(i, size));

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::size_t filled_bytes = 0;  // taken before the run, so that even the first file does not fit
  };
  const Case cases[] = {
      {"stills", {"--lang", "en", "--json", "-f", "png", "-o", "disk/stills", "clip.avi"}},
      {"image sequence", {"--lang", "en", "--json", "--images", "-f", "gif", "-o", "disk/sequence", "images"}},
      {"final frame", {"--lang", "en", "--json", "-m", "final", "-f", "png", "-o", "disk/final", "clip.avi"},
       1000 * 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.filled_bytes) testing::write_file(dir / "disk" / "filler", std::string(c.filled_bytes, 'x'));
    const auto r = run_cli(dir.path(), c.arguments);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(count_of(r.err, "Image save error"), 1u) << r.err;
    EXPECT_EQ(count_of(r.err, "No space left on device"), 1u) << r.err;
    EXPECT_EQ(count_of(r.err, "Image sequence load error"), 0u) << r.err;
    EXPECT_EQ(count_of(r.err, "Completed"), 0u) << r.err;
    EXPECT_NE(r.err.find("Processing of this input stopped because a file could not be written."), std::string::npos);
    EXPECT_NE(r.err.find("Processing result: 0 succeeded / 1 failed / 1 total."), std::string::npos);
    EXPECT_EQ(count_of(r.err, "No frames were processed"), 0u) << r.err;
    const auto summary = nlohmann::json::parse(r.out);
    EXPECT_EQ(summary["failed"], 1);
    EXPECT_EQ(summary["inputs"][0]["status"], "failed");
    EXPECT_EQ(summary["inputs"][0]["summary"], "a file could not be written");
    for (const auto& file : files_in(dir / "disk")) {
      EXPECT_EQ(file.filename().string().front() == '.', false) << "temporary file left: " << file;
      if (file.extension() == ".png") {
        EXPECT_TRUE(whole_png(file)) << file;
      }
      EXPECT_NE(file.extension(), ".gif") << file;
    }
    for (const auto& file : files_in(dir / "disk")) fs::remove(file);
  }
}

// An animation that does not fit on the disk, though its limit allows it:
// the save fails, and the search neither tries a smaller file that the
// disk would take (reporting it as fitting) nor leaves a part behind. The
// intermediate frames stay, as after any failed animation.
TEST(CliRobustness, AFullDiskEndsAnAnimationFitAsAFailure) {
  TempDir dir;
  const cv::Size size(256, 192);
  write_noise_video(dir / "clip.avi", 12, 12.0, size);
  struct Case {
    const char* format;
    const char* plain_search;  // VISTREL_PLAIN_FIT: both searches must end alike
  };
  const Case cases[] = {{"gif", ""}, {"gif", "1"}, {"webp", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + (*c.plain_search ? " plain search" : ""));
    ::setenv("VISTREL_PLAIN_FIT", c.plain_search, 1);
    const std::vector<std::string> options{"--lang", "en", "--json", "-f", c.format, "-m", "site", "--site",
                                           "manual", "--max-size", "100", "--max-frames", "12"};
    // Where the disk has room: how much the frames and the animation take.
    auto roomy = options;
    roomy.insert(roomy.end(), {"-o", "roomy", "clip.avi"});
    const auto reference = run_cli(dir.path(), roomy);
    ASSERT_EQ(reference.status, 0) << reference.err;
    const auto metadata = nlohmann::json::parse(reference.out)["inputs"][0]["metadata"];
    const auto frames = metadata["frames_total_size_bytes"].get<std::size_t>();
    const auto animation = metadata["animation_size_bytes"].get<std::size_t>();
    ASSERT_GT(animation, 256u * 1024);  // half of it is far more than the rounding of files to pages

    // Room for the frames and half the animation.
    testing::SmallDisk disk(dir / "disk", frames + 12 * 8192 + animation / 2);
    VISTREL_REQUIRE_SMALL_DISK(disk);
    auto tight = options;
    tight.insert(tight.end(), {"-o", "disk", "clip.avi"});
    const auto r = run_cli(dir.path(), tight);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Animation generation failed"), std::string::npos) << r.err;
    EXPECT_EQ(count_of(r.err, "compression success"), 0u) << r.err;
    EXPECT_EQ(count_of(r.err, "within the limit"), 0u) << r.err;
    EXPECT_EQ(count_of(r.err, "Completed"), 0u) << r.err;
    const auto summary = nlohmann::json::parse(r.out);
    EXPECT_EQ(summary["inputs"][0]["status"], "failed");
    EXPECT_FALSE(summary["inputs"][0]["metadata"]["animation_error"].is_null());
    std::size_t stills = 0;
    for (const auto& file : files_in(dir / "disk")) {
      EXPECT_NE(file.extension(), std::string(".") + c.format) << file;
      EXPECT_EQ(file.extension() == ".part", false) << file;
      if (file.extension() == ".png") ++stills;
    }
    EXPECT_EQ(stills, 12u);
    fs::remove_all(dir / "roomy");
  }
  ::unsetenv("VISTREL_PLAIN_FIT");
}

// An output folder the user may not write to is named in the error, not
// the input, which is readable. Root may write anywhere, so as root the
// tool runs as the unprivileged user "nobody".
TEST(CliRobustness, APermissionErrorNamesWhatWasRefused) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const cv::Size size(64, 48);
  write_noise_video(dir / "clip.avi", 3, 30.0, size);
  fs::permissions(dir / "clip.avi", fs::perms::others_read, fs::perm_options::add);
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::optional<uid_t> as_user = ::geteuid() == 0 ? std::optional<uid_t>(65534) : std::nullopt;
  const pid_t child = testing::start_cli(dir.path(), {"--lang", "en", "-o", "locked", "clip.avi"}, "", as_user);
  const auto r = testing::wait_cli(child, dir.path());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("Access denied for file '" + (dir / "locked").string()), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Access denied for file 'clip.avi'"), std::string::npos) << r.out;
}

// A kill at any moment leaves only whole stills under their final names.
TEST(CliRobustness, AKilledRunLeavesOnlyWholeStills) {
  TempDir dir;
  const cv::Size size(640, 480);
  write_noise_video(dir / "clip.avi", 120, 30.0, size);
  std::mt19937 random(20261215);
  int stills_checked = 0;
  for (int attempt = 0; attempt < 12; ++attempt) {
    const std::string out = "out" + std::to_string(attempt);
    const pid_t child = testing::start_cli(dir.path(), {"--quiet", "-f", "png", "-o", out, "clip.avi"});
    // Kill once writing has begun, at a moment that differs from try to try.
    const fs::path folder = dir / out / "clip";
    for (int i = 0; i < 2000 && files_in(folder).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 150000));
    ::kill(child, SIGKILL);
    const auto r = testing::wait_cli(child, dir.path());
    EXPECT_EQ(r.signal, SIGKILL);
    for (const auto& file : files_in(folder)) {
      if (file.filename().string().front() == '.') continue;  // a temporary name: never taken for output
      EXPECT_TRUE(whole_png(file)) << file;
      ++stills_checked;
    }
  }
  EXPECT_GT(stills_checked, 0);
}

// Runs started together on inputs of one name each get a folder of their own.
TEST(CliRobustness, ConcurrentRunsNeverShareAnOutputFolder) {
  TempDir dir;
  constexpr int kRuns = 6;
  for (int run = 0; run < kRuns; ++run) {
    fs::create_directories(dir / ("in" + std::to_string(run)));
    testing::write_video(dir / ("in" + std::to_string(run)) / "clip.avi", {.frames = 3 + run, .fps = 10.0});
  }
  for (int round = 0; round < 3; ++round) {
    const std::string out = "shared" + std::to_string(round);
    std::vector<pid_t> children;
    for (int run = 0; run < kRuns; ++run)
      children.push_back(testing::start_cli(dir.path(), {"--quiet", "-o", out, "in" + std::to_string(run) + "/clip.avi"},
                                            std::to_string(run)));
    for (int run = 0; run < kRuns; ++run)
      EXPECT_EQ(testing::wait_cli(children[run], dir.path(), std::to_string(run)).status, 0);
    // Each folder holds exactly the frames of one video: 3, 4, ... 8 of them.
    std::multiset<std::size_t> counts;
    for (const auto& entry : fs::directory_iterator(dir / out)) counts.insert(files_in(entry.path()).size());
    EXPECT_EQ(counts, (std::multiset<std::size_t>{3, 4, 5, 6, 7, 8})) << "round " << round;
  }
}

// Stills fitted to a site's limits when the run is asked to stop (SIGTERM,
// as a service manager or `kill` sends it): the fitting ends within a second,
// with every still as it was extracted (never half fitted while the summary
// says "stopped"), and no backup is left in the temporary folder. A run
// killed outright in that phase leaves its backup; the next run that fits
// stills clears it.
TEST(CliRobustness, StillsFittedToASiteStopPromptlyAndAKilledRunsBackupIsCleared) {
  using Clock = std::chrono::steady_clock;
  TempDir dir;
  const cv::Size size(640, 360);
  write_noise_video(dir / "clip.avi", 40, 10.0, size);
  fs::create_directories(dir / "tmp");
  testing::EnvGuard env;
  env.set("TMPDIR", (dir / "tmp").string());
  auto site_run = [&](const std::string& out, const std::string& tag) {
    return testing::start_cli(dir.path(), {"--lang", "en", "--json", "--no-progress", "-m", "site", "--site", "manual",
                                           "--max-size", "1", "-f", "jpg", "-o", out, "clip.avi"},
                              tag);
  };
  // Waits for the first pass over the stills to begin (the log goes to stderr with --json).
  auto wait_for_fitting = [&](const std::string& tag) {
    for (int i = 0; i < 20000; ++i) {
      if (testing::read_file(dir / ("stderr" + tag + ".txt")).find("trial scale") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  auto backups = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "tmp")) names.push_back(entry.path().filename().string());
    return names;
  };

  {
    SCOPED_TRACE("SIGTERM");
    const pid_t child = site_run("stopped", "1");
    ASSERT_TRUE(wait_for_fitting("1"));
    const auto asked = Clock::now();
    ::kill(child, SIGTERM);
    const auto r = testing::wait_cli(child, dir.path(), "1");
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(1));
    EXPECT_EQ(r.status, 143) << r.err;
    EXPECT_NE(r.err.find("Site optimization stopped: the stills are as they were written."), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("optimization complete"), std::string::npos) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["inputs"][0]["status"], "stopped");
    const auto stills = files_in(dir / "stopped" / "clip");
    EXPECT_EQ(stills.size(), 40u);
    for (const auto& still : stills) EXPECT_EQ(cv::imread(still.string()).size(), size) << still;
    EXPECT_TRUE(backups().empty());
  }
  {
    SCOPED_TRACE("SIGKILL, then a later run");
    const pid_t child = site_run("killed", "2");
    ASSERT_TRUE(wait_for_fitting("2"));
    ::kill(child, SIGKILL);
    testing::wait_cli(child, dir.path(), "2");
    EXPECT_EQ(backups(), std::vector<std::string>{"site_optimize_" + std::to_string(child) + "_0"});
    const auto r = testing::wait_cli(site_run("later", "3"), dir.path(), "3");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(backups().empty());
  }
}

}  // namespace
}  // namespace vistrel
