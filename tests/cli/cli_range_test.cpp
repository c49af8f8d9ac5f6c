// The range on the command line: --start, --end and --duration for every input.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "cli/cli_options.h"
#include "cli/cli_runner.h"
#include "support/ffmpeg_clips.h"
#include "support/synthetic_video.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::run_cli;
namespace fs = std::filesystem;

// Only parses: a.mp4 is never created. A range runs from its start up to, but not including, its
// end, so images 3 to 10 become 2.0 to 10.0 (eight images), and image 4 alone becomes 3.0 to 4.0.
// The case with --images last shows that the numbers are read by the final mode, whatever the
// order of the options.
TEST(CliRange, TimesOrImageNumbersBecomeOneRange) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<InputRange> range;
  };
  const Case cases[] = {
      {{"--start", "4", "--end", "0:00:05.5"}, InputRange{4.0, 5.5}},
      {{"--start", "1:00", "--duration", "3"}, InputRange{60.0, 63.0}},
      {{"--end=2"}, InputRange{0.0, 2.0}},
      {{"--start", "0"}, std::nullopt},  // leaves nothing out
      {{"--images", "--start", "3", "--end", "10"}, InputRange{2.0, 10.0}},  // image n stands at n - 1
      {{"--start", "3", "--duration", "5", "--images"}, InputRange{2.0, 7.0}},
      {{"--images", "--start", "4", "--end", "4"}, InputRange{3.0, 4.0}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // The parser rejects a command line without an input. The added name also gives "--end=2" the
    // second argument that the failure message prints.
    arguments.push_back("a.mp4");
    const auto parsed = cli::parse_command_line(arguments);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->range, c.range) << arguments[0] << arguments[1];
  }
}

// The same numbers can be right in one mode and wrong in the other: 0 is a valid start time but no
// image number, and an end equal to the start is an empty time range but a single image.
TEST(CliRange, UsageErrorsSayWhatIsWrong) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--start", "-1"}, "--start expects seconds or h:mm:ss.mmm"},
      {{"--end", "1:75"}, "--end expects seconds or h:mm:ss.mmm"},
      {{"--start", "5", "--end", "2"}, "--end (0:00:02.000) must be after --start (0:00:05.000)"},
      {{"--start", "5", "--end", "5"}, "--end (0:00:05.000) must be after --start (0:00:05.000)"},
      {{"--end", "0"}, "--end (0:00:00.000) must be after the start"},
      {{"--end", "3", "--duration", "1"}, "--end and --duration cannot be used together"},
      {{"--duration", "0"}, "--duration expects a time above 0"},
      {{"--images", "--start", "0:01"}, "--start expects an image number from 1"},
      {{"--start", "0", "--images"}, "--start expects an image number from 1"},
      {{"--images", "--start", "5", "--end", "4"}, "--end (image 4) must not be before --start (image 5)"},
  };
  for (const auto& [arguments, error] : cases) {
    std::vector<std::string> with_input = arguments;
    with_input.push_back("a.mp4");
    const auto parsed = cli::parse_command_line(with_input);
    // The message prints the second argument, so each case needs at least two.
    EXPECT_FALSE(parsed.options) << arguments[1];
    EXPECT_EQ(parsed.error, error);
  }
}

// At 10 frames per second the frames stand 0.1 s apart: clip.avi lasts 3 s with its last frame at
// 2.9 s, short.avi lasts 1 s with its last at 0.9 s. The expected numbers in the tests below rest
// on these lengths.
struct CliRangeRun : ::testing::Test {
  testing::TempDir dir;
  CliRangeRun() {
    testing::write_video(dir / "clip.avi", {.frames = 30, .fps = 10.0});
    testing::write_video(dir / "short.avi", {.frames = 10, .fps = 10.0});
  }
};

// An input the range misses among others it does not fails alone.
TEST_F(CliRangeRun, EveryInputTakesTheRangeAndTheSummaryReportsIt) {
  // From 2 s up to 2.5 s clip.avi has frames 20 to 24; frame 25 stands at 2.5 s and is left out.
  // short.avi is over by then, which makes the exit status 1.
  const auto r = run_cli(dir.path(), {"--lang", "en", "--json", "--start", "2", "--end", "2.5", "clip.avi", "short.avi"});
  EXPECT_EQ(r.status, 1);
  const auto summary = nlohmann::json::parse(r.out);
  const auto& clip = summary["inputs"][0];
  EXPECT_EQ(clip["status"], "success");
  // Stops the test here if the count is wrong, since files 0 and 4 are read next.
  ASSERT_EQ(clip["files"].size(), 5u);
  EXPECT_EQ(testing::frame_index(cv::imread(clip["files"][0].get<std::string>())), 20);
  EXPECT_EQ(testing::frame_index(cv::imread(clip["files"][4].get<std::string>())), 24);
  // The last frame's time is when frame 24 starts, 2.4 s, not the end of the range.
  EXPECT_EQ(clip["range"], nlohmann::json::parse(R"({"start_seconds": 2.0, "end_seconds": 2.5,
                                                       "first_frame_seconds": 2.0, "last_frame_seconds": 2.4})"));
  EXPECT_EQ(summary["inputs"][1]["status"], "failed");
  EXPECT_FALSE(summary["inputs"][1].contains("range"));
  EXPECT_NE(r.err.find("Error: No frame of this input lies in the range 0:00:02.000 to 0:00:02.500 "
                       "(the input lasts 0:00:01.000)."),
            std::string::npos);
}

TEST_F(CliRangeRun, ARangeOutsideEveryInputIsAUsageError) {
  // Three images stand at 0, 1 and 2, so a range from image 4, which starts at 3, holds none of
  // them.
  fs::create_directories(dir / "seq");
  for (int i = 1; i <= 3; ++i) cv::imwrite((dir / "seq" / ("f" + std::to_string(i) + ".png")).string(), testing::index_frame(i));
  // A single input is named with its length; with several, the message names the longest, as the
  // one that comes nearest to the range.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--start", "5", "clip.avi"}, "the range 0:00:05.000 to the end holds no frame of clip.avi, which lasts 0:00:03.000"},
      {{"--start", "3.5", "--end", "4", "short.avi", "clip.avi"},
       "the range 0:00:03.500 to 0:00:04.000 holds no frame of any input; the longest, clip.avi, lasts 0:00:03.000"},
      {{"--images", "--start", "4", "seq"}, "the range from image 4 holds none of the 3 image(s)"},
  };
  for (const auto& [arguments, error] : cases) {
    const auto r = run_cli(dir.path(), arguments);
    EXPECT_EQ(r.status, 2) << error;
    EXPECT_EQ(r.err, "vistrel-cli: " + error + "\nTry 'vistrel-cli --help' for more information.\n");
    // The range has to be refused before anything is written. The cases share one folder, so
    // output left by one would also fail the next.
    EXPECT_FALSE(fs::exists(dir / "output"));
  }
}

// Whether the range lies past the last frame (2.9 s, while the container
// says 3 s) or between two frames, the frames decide, and an empty range of
// every input is a usage error. An input without a video stream fails as
// such, before its range is looked at.
TEST_F(CliRangeRun, TheFramesDecideWhetherARangeIsEmpty) {
  // Makes a file with two seconds of sound and no video. The start of 8 s used below lies past its
  // end too, so looking at the range first would give status 2 instead of 1.
  testing::command_output("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440 -t 2 " +
                          testing::quoted(dir / "voice.m4a"));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said;
  };
  // Frames 12 and 13 stand at 1.2 s and 1.3 s, so 1.25 to 1.28 falls between them although it is
  // well inside the clip.
  const Case cases[] = {
      {{"--start", "2.95", "clip.avi"}, 2, "vistrel-cli: the range 0:00:02.950 to the end holds no frame of clip.avi"},
      {{"--start", "1.25", "--end", "1.28", "clip.avi"}, 2, "vistrel-cli: the range 0:00:01.250 to 0:00:01.280 holds no frame"},
      {{"--start", "8", "voice.m4a"}, 1, "Reason: the file has no video stream"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--lang", "en"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto r = run_cli(dir.path(), arguments);
    EXPECT_EQ(r.status, c.status) << c.said;
    // Both streams are searched because a usage error goes to stderr, while the reason an input
    // failed is part of the log on stdout.
    EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
  }
}

}  // namespace
}  // namespace vistrel
