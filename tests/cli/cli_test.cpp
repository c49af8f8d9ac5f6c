// vistrel-cli as a user runs it: options, exit status, log, JSON and Ctrl+C.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "cli/cli_inputs.h"
#include "cli/cli_runner.h"
#include "cli/cli_docs.h"
#include "cli/cli_options.h"
#include "core/crop/manual_crop_assignments.h"
#include "core/imaging/animated_image_reader.h"
#include "support/env_guard.h"
#include "support/png_chunks.h"
#include "support/recording_reporter.h"
#include "support/synthetic_video.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::run_cli;
using testing::TempDir;
namespace fs = std::filesystem;

struct Cli : ::testing::Test {
  TempDir dir;
  fs::path clip = dir / "clip.avi";
  Cli() { testing::write_video(clip, {.frames = 30, .fps = 10.0}); }
};

TEST_F(Cli, WritesStillsAndPrintsTheLog) {
  const auto r = run_cli(dir.path(), {"--lang", "en", "-i", "1", "--unit", "time", "clip.avi"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::exists(dir / "output" / "clip" / "frame_000002.jpg"));
  EXPECT_FALSE(fs::exists(dir / "output" / "clip" / "frame_000003.jpg"));
  EXPECT_NE(r.out.find("Processing: clip.avi"), std::string::npos);
  EXPECT_NE(r.out.find("Completed: saved 3 image(s)."), std::string::npos);
  EXPECT_NE(r.err.find("Processed 1 file(s)."), std::string::npos);
}

TEST_F(Cli, JsonSummaryAndJapaneseLogOnStderr) {
  testing::write_file(dir / "junk.mp4", "not a video");
  const auto r = run_cli(dir.path(), {"--lang", "ja", "--json", "-f", "png", "--use-input-name", "-o", "results",
                                      "clip.avi", "junk.mp4"});
  EXPECT_EQ(r.status, 1);
  const auto summary = nlohmann::json::parse(r.out);
  EXPECT_EQ(summary["succeeded"], 1);
  EXPECT_EQ(summary["failed"], 1);
  const auto& first = summary["inputs"][0];
  EXPECT_EQ(first["status"], "success");
  EXPECT_EQ(first["files"].size(), 30u);
  EXPECT_EQ(fs::path(first["files"][0].get<std::string>()).filename(), "clip_000000.png");
  EXPECT_EQ(first["frames_read"], 30);
  EXPECT_EQ(first["metadata"]["output_format"], "png");
  EXPECT_EQ(first["output_folder"], (dir / "results" / "clip").string());
  EXPECT_EQ(summary["inputs"][1]["status"], "failed");
  EXPECT_NE(r.err.find("処理開始: clip.avi"), std::string::npos);
  EXPECT_NE(r.err.find("エラー: 動画ファイルを開けませんでした"), std::string::npos);
}

// A file name that is not UTF-8 (Latin-1 from an old archive) cannot go into
// JSON as it is: its stray byte is written as U+FFFD, and the run is
// summarised as any other instead of ending in an abort.
TEST_F(Cli, JsonSummaryOfANameThatIsNotUtf8) {
  fs::copy_file(clip, dir / "caf\xE9.avi");
  const auto r = run_cli(dir.path(), {"--lang", "en", "--json", "-f", "png", "caf\xE9.avi"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto summary = nlohmann::json::parse(r.out);
  EXPECT_EQ(summary["inputs"][0]["status"], "success");
  EXPECT_TRUE(summary["inputs"][0]["input"].get<std::string>().ends_with("caf\uFFFD.avi"));
  EXPECT_EQ(summary["inputs"][0]["files"].size(), 30u);
}

TEST_F(Cli, UsageErrorsExitWith2) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"--bogus", "clip.avi"}, {"-f", "bmp", "clip.avi"}, {"--site", "myspace", "clip.avi"},
           {"--threshold", "65", "clip.avi"}, {"--crop", "0.5,0.5,0,0", "clip.avi"}, {"-m"},
           {"--gif-colors", "1", "clip.avi"}, {"--jpg-quality", "10", "clip.avi"}}) {
    const auto r = run_cli(dir.path(), args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_FALSE(r.err.empty());
  }
  // GNU wording: what is wrong after the program's name, then where to look.
  EXPECT_EQ(run_cli(dir.path(), {"--bogus", "clip.avi"}).err,
            "vistrel-cli: unrecognized option '--bogus'\nTry 'vistrel-cli --help' for more information.\n");
  EXPECT_EQ(run_cli(dir.path(), {"--version"}).out, "Vistrel 1.50\n");
  const auto help = run_cli(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: vistrel-cli [OPTIONS] INPUT...\n", 0), 0u);
  EXPECT_NE(help.out.find("143 stopped by SIGTERM"), std::string::npos) << help.out;
  EXPECT_TRUE(help.err.empty());
}

// Output that never reaches its reader (a full disk, /dev/full) fails the
// run with a reason on stderr, so that a script never takes an empty summary
// for a success.
TEST_F(Cli, OutputThatCannotBeWrittenFailsTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"JSON summary", {"--lang", "en", "--json", "-f", "png", "-o", "json", "clip.avi"}},
      {"log", {"--lang", "en", "-f", "png", "-o", "log", "clip.avi"}},
      {"help", {"--help"}},
      {"update check, JSON", {"--check-update", "--json"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t child = testing::start_cli(dir.path(), c.arguments, "", std::nullopt, fs::path("/dev/full"));
    const auto r = testing::wait_cli(child, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vistrel-cli: cannot write the output: No space left on device\n"), std::string::npos)
        << r.err;
  }
}

TEST_F(Cli, AnimationFormatsWriteOneFileAndRemoveTheIntermediateFrames) {
  for (const std::string format : {"gif", "webp"}) {
    SCOPED_TRACE(format);
    const auto r = run_cli(dir.path(), {"--lang", "en", "-f", format, "--fps", "5", "--gif-colors", "64",
                                        "--webp-quality", "80", "--alpha-threshold", "10", "-o", format, "clip.avi"});
    EXPECT_EQ(r.status, 0) << r.err;
    const fs::path folder = dir / format / "clip";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"animation." + format});
    EXPECT_NE(r.out.find("frame rate 5.00 fps (override)"), std::string::npos) << r.out;
  }
}

// A 10 s clip fitted to a limit that keeps few of its frames: with
// --keep-length the file lasts the clip's 10 s and the summary says so;
// without it the summary has what it always had and the log says how much
// faster the animation plays. The custom rate cannot be asked for with it.
TEST_F(Cli, KeepLengthMakesAFittedAnimationLastAsLongAsTheClip) {
  testing::write_video(dir / "ten.avi", {.frames = 100, .fps = 10.0, .frame = [](int i) {
                                           cv::Mat noise(64, 96, CV_8UC3);
                                           cv::theRNG().state = static_cast<std::uint64_t>(i + 1);
                                           cv::randu(noise, 0, 256);
                                           return noise;
                                         }});
  for (const std::string format : {"gif", "webp"}) {
    SCOPED_TRACE(format);
    const std::vector<std::string> common{"--lang", "en", "--json", "-f", format, "-m", "site", "--site", "manual",
                                          "--max-size", "0.05", "ten.avi"};
    std::vector<std::string> kept_args = common;
    kept_args.insert(kept_args.begin(), {"--keep-length", "-o", "kept_" + format});
    std::vector<std::string> rate_args = common;
    rate_args.insert(rate_args.begin(), {"-o", "rate_" + format});

    const auto kept = run_cli(dir.path(), kept_args);
    ASSERT_EQ(kept.status, 0) << kept.err;
    const auto metadata = nlohmann::json::parse(kept.out)["inputs"][0]["metadata"];
    const int frames = metadata["animation_frame_count"];
    EXPECT_LT(frames * 2, 100);
    EXPECT_DOUBLE_EQ(metadata["kept_clip_seconds"].get<double>(), 10.0);
    EXPECT_NEAR(metadata["animation_duration_seconds"].get<double>(), 10.0, 0.01);
    EXPECT_NEAR(metadata["animation_fps"].get<double>(), frames / 10.0, 0.01);
    const auto file = open_animated_image(dir / ("kept_" + format) / "ten" / ("animation." + format));
    ASSERT_EQ(file->frame_count(), frames);
    int total_ms = 0;
    for (int i = 0; i < frames; ++i) total_ms += file->frame_duration_ms(i).value_or(0);
    EXPECT_NEAR(total_ms, 10000, 10);
    EXPECT_NE(kept.err.find("keeping the clip's length of 10.00 s."), std::string::npos) << kept.err;

    const auto rate = run_cli(dir.path(), rate_args);
    ASSERT_EQ(rate.status, 0) << rate.err;
    const auto plain = nlohmann::json::parse(rate.out)["inputs"][0]["metadata"];
    EXPECT_FALSE(plain.contains("kept_clip_seconds"));
    EXPECT_FALSE(plain.contains("animation_duration_seconds"));
    EXPECT_EQ(plain["animation_frame_count"], frames);  // the search kept the same frames
    EXPECT_NE(rate.err.find("Warning: Fitting kept " + std::to_string(frames) + " of 100 frames"), std::string::npos)
        << rate.err;
  }
  const auto both = run_cli(dir.path(), {"--keep-length", "--fps", "12", "-f", "gif", "ten.avi"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("--keep-length and --fps N cannot be used together"), std::string::npos) << both.err;
}

TEST_F(Cli, CtrlCStopsTheRunAndKeepsTheFrames) {
  testing::write_video(dir / "long.avi", {.frames = 1500, .fps = 30.0, .size = {320, 240}});
  const auto r = run_cli(dir.path(), {"--lang", "en", "-f", "png", "long.avi"},
                         dir / "output" / "long" / "frame_000000.png");
  EXPECT_EQ(r.status, 130);
  EXPECT_NE(r.out.find("Frame processing stopped."), std::string::npos);
  EXPECT_NE(r.err.find("Processing stopped after 0 file(s)."), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "output" / "long" / "frame_000000.png"));
  EXPECT_FALSE(fs::exists(dir / "output" / "long" / "frame_001499.png"));
}

// SIGTERM (a service manager, `kill`) stops like Ctrl+C but ends with 143,
// says nothing about pressing Ctrl+C, and the input it cut short is "stopped".
TEST_F(Cli, SigtermStopsWith143AndTheCutInputIsStopped) {
  testing::write_video(dir / "long.avi", {.frames = 1500, .fps = 30.0, .size = {320, 240}});
  const auto r = run_cli(dir.path(), {"--lang", "en", "--json", "-f", "png", "long.avi"},
                         dir / "output" / "long" / "frame_000000.png", SIGTERM);
  EXPECT_EQ(r.status, 143);
  EXPECT_EQ(r.err.find("Ctrl+C"), std::string::npos) << r.err;
  const auto summary = nlohmann::json::parse(r.out);
  EXPECT_EQ(summary["stopped"], true);
  EXPECT_EQ(summary["inputs"][0]["status"], "stopped");
  EXPECT_LT(summary["inputs"][0]["files"].size(), 1500u);
}

// Quiet hides the work's progress but still says why an input failed, and
// the closing lines do not send a terminal user to a log.
TEST_F(Cli, QuietStillReportsFailuresAndNoLogIsMentioned) {
  testing::write_file(dir / "junk.mp4", "not a video");
  const auto quiet = run_cli(dir.path(), {"--lang", "en", "--quiet", "junk.mp4", "clip.avi"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_TRUE(quiet.out.empty()) << quiet.out;
  EXPECT_NE(quiet.err.find("junk.mp4"), std::string::npos) << quiet.err;
  EXPECT_EQ(quiet.err.find("Processing:"), std::string::npos) << quiet.err;
  const auto loud = run_cli(dir.path(), {"--lang", "en", "junk.mp4", "clip.avi"});
  EXPECT_NE(loud.err.find("Succeeded: 1\nFailed: 1"), std::string::npos) << loud.err;
  EXPECT_EQ(loud.err.find("log"), std::string::npos) << loud.err;
}

// A WAV file of a tenth of a second of silence: a container with sound only.
std::string silent_wav() {
  const auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const std::uint32_t data = 8000 * 2 / 10;
  return "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16) +
         "data" + u32(data) + std::string(data, '\0');
}

// A video that will not open is reported with the decoder's reason in our
// own words; the decoder's console lines stay out of the output unless
// asked for.
TEST_F(Cli, AVideoThatWillNotOpenSaysWhy) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"cut.mp4", std::string("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom\0\0\0\x08" "free", 32),
       "Reason: moov atom not found"},
      {"noise.avi", std::string(4096, '\x5A'), "Reason: Invalid data found when processing input"},
      {"sound.mp4", silent_wav(), "Reason: the file has no video stream"},
  };
  testing::EnvGuard env;
  env.set("VISTREL_DECODER_LOG", std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_file(dir / c.name, c.bytes);
    const auto r = run_cli(dir.path(), {"--lang", "en", c.name});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(std::string("Could not open video file - ") + c.name + "\n" + c.reason + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ((r.out + r.err).find(" @ 0x"), std::string::npos) << "a decoder console line: " << r.out << r.err;
  }
  const auto japanese = run_cli(dir.path(), {"--lang", "ja", "sound.mp4"});
  EXPECT_NE(japanese.out.find("理由: 映像ストリームがありません"), std::string::npos) << japanese.out;

  env.set("VISTREL_DECODER_LOG", "1");
  const auto told = run_cli(dir.path(), {"--lang", "en", "cut.mp4"});
  EXPECT_NE(told.err.find("] moov atom not found"), std::string::npos) << told.out << told.err;
}

TEST_F(Cli, AFolderOfImagesBecomesOneAnimation) {
  fs::create_directory(dir / "pngs");
  for (int i = 1; i <= 12; ++i)
    cv::imwrite((dir / "pngs" / ("img_" + std::to_string(i) + ".png")).string(),
                cv::Mat(24, 32, CV_8UC3, cv::Scalar(i * 20, 0, 255 - i * 20)));
  const auto r = run_cli(dir.path(), {"--lang", "en", "--images", "-f", "gif", "pngs"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::vector<fs::path> written;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "output")) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 2u);  // the sequence's folder and its animation
  EXPECT_TRUE(fs::exists(written[0] / "animation.gif") || fs::exists(written[1] / "animation.gif"));
}

// A PNG cut short (a copy that broke off) fails its frame with a line in our
// words; libpng's own complaint never reaches the terminal.
TEST_F(Cli, ACutShortImageInASequenceIsReportedInOurWords) {
  fs::create_directory(dir / "pngs");
  for (int i = 0; i < 3; ++i)
    cv::imwrite((dir / "pngs" / ("img_" + std::to_string(i) + ".png")).string(),
                cv::Mat(24, 32, CV_8UC3, cv::Scalar(i * 40, 90, 200)));
  const std::string whole = testing::read_file(dir / "pngs" / "img_1.png");
  struct Case {
    const char* name;
    std::size_t kept_bytes;
  };
  const Case cases[] = {{"cut inside the image data", whole.size() / 2},
                        {"only the end chunk missing", whole.size() - 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_file(dir / "pngs" / "img_1.png", whole.substr(0, c.kept_bytes));
    const auto r = run_cli(dir.path(), {"--lang", "en", "--images", "-f", "gif", "pngs"});
    // The animation is made from the other images, but the run says it lost one.
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_NE(r.out.find("Warning: Image sequence load error img_1.png - img_1.png is cut short: the file ends before "
                         "the image does"),
              std::string::npos)
        << r.out;
    EXPECT_EQ((r.out + r.err).find("libpng"), std::string::npos) << r.out << r.err;
  }
}

// A sequence that lost an image is no plain success: its summary says
// "warning" and counts the image, and the exit status is 3 unless the user
// accepts images left out.
TEST_F(Cli, ASequenceThatLostImagesEndsWith3UnlessAllowed) {
  fs::create_directory(dir / "seq");
  for (int i = 1; i <= 4; ++i)
    cv::imwrite((dir / "seq" / ("f" + std::to_string(i) + ".png")).string(), testing::index_frame(i, {48, 16}));
  testing::write_file(dir / "seq" / "f3.png", "not a picture");
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {{{"--json", "--images", "seq"}, 3},
                        {{"--json", "--images", "--allow-unreadable-images", "seq"}, 0}};
  for (const auto& c : cases) {
    const auto r = run_cli(dir.path(), c.arguments);
    EXPECT_EQ(r.status, c.status) << r.err;
    const auto summary = nlohmann::json::parse(r.out);
    EXPECT_EQ(summary["succeeded"], 1);
    EXPECT_EQ(summary["warnings"], 1);
    EXPECT_EQ(summary["inputs"][0]["status"], "warning");
    EXPECT_EQ(summary["inputs"][0]["images_skipped"], 1);
    EXPECT_EQ(summary["inputs"][0]["frames_read"], 3);
  }
}

// Damaged PNG and JPEG files in an image sequence. What libpng and libjpeg
// say about them never reaches the console; a file they can still read is
// used as it is, and one they cannot fails its frame with their reason in
// our own line.
TEST(CliDecoderLog, DamagedPngAndJpegFilesAreReportedInOurLineOnly) {
  using namespace std::string_literals;
  using testing::PngChunk;
  TempDir dir;
  fs::create_directory(dir / "seq");
  std::vector<unsigned char> encoded;
  cv::imencode(".png", cv::Mat(24, 32, CV_8UC3, cv::Scalar(40, 90, 200)), encoded);
  const std::vector<PngChunk> good = testing::png_chunks(std::string(encoded.begin(), encoded.end()));
  ASSERT_EQ(good.front().type, "IHDR");
  ASSERT_EQ(good.back().type, "IEND");
  // The good chunks with `extra` put in after IHDR, and `change` applied.
  auto png = [&](std::vector<PngChunk> extra, std::function<void(std::vector<PngChunk>&)> change = nullptr) {
    std::vector<PngChunk> chunks = good;
    chunks.insert(chunks.begin() + 1, extra.begin(), extra.end());
    if (change) change(chunks);
    return testing::png_file(chunks);
  };
  auto idat = [](std::vector<PngChunk>& chunks) -> PngChunk& {
    return *std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.type == "IDAT"; });
  };
  cv::imencode(".jpg", cv::Mat(24, 32, CV_8UC3, cv::Scalar(40, 90, 200)), encoded);
  const std::string jpeg(encoded.begin(), encoded.end());
  // What the fuzzer found: OpenCV's DICOM decoder ends the program on it
  // (an assertion in GDCM).
  const std::string dicom = "\xff"s + std::string(23, '\0') + "-"s + std::string(6, '\0') +
                            "\xff\xd8\x10\x10+\xff\xff\xff\xff\xff\xff\xff\xff\xff\x10"s + std::string(5, '\0') +
                            "@"s + std::string(55, '\0') + "\xd8\xef~\x10,\xff\x00&\x00\xff"s +
                            "DICM\xff"s + "d\x14\x08\x00\x00\x00"s + "DICM\x00\x13"s + "A"s;
  std::string twelve_bit = jpeg;
  twelve_bit[twelve_bit.find("\xFF\xC0") + 4] = 12;  // the frame header's sample precision

  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // nullptr: the file is read
  };
  const Case cases[] = {
      {"text chunk with a bad CRC", png({{"tEXt", std::string("Comment\0hello", 13), true}}), nullptr},
      {"bad iCCP", png({{"iCCP", std::string("icc\0\0garbage that is no zlib stream", 36)}}), nullptr},
      {"bad gAMA", png({{"gAMA", "\x01\x02\x03"}}), nullptr},
      {"bad pHYs", png({{"pHYs", "\x01\x02\x03\x04\x05"}}), nullptr},
      {"bad sRGB", png({{"sRGB", "\x09"}}), nullptr},
      {"bad zTXt", png({{"zTXt", std::string("Comment\0\0not zlib at all", 24)}}), nullptr},
      {"IDAT with a bad CRC", png({}, [&](auto& c) { idat(c).bad_crc = true; }), "IDAT: CRC error"},
      {"short IDAT", png({}, [&](auto& c) { idat(c).data.resize(idat(c).data.size() / 2); }),
       "Not enough image data"},
      {"unknown critical chunk", png({{"ABCD", "data"}}), "ABCD: unhandled critical chunk"},
      {"bad IHDR", png({}, [](auto& c) { c.front().data.replace(0, 4, std::string(4, '\0')); }), "Invalid IHDR data"},
      {"no IDAT", png({}, [](auto& c) { std::erase_if(c, [](const PngChunk& k) { return k.type == "IDAT"; }); }),
       "IEND: out of place"},
      // The decoder reads a few bytes ahead: of four stray bytes, the last are left over.
      {"JPEG with stray bytes before its end", jpeg.substr(0, jpeg.size() - 2) + "\x12\x12\x12\x12\xFF\xD9", nullptr},
      {"JPEG cut short in its tables", jpeg.substr(0, jpeg.size() * 2 / 3), "Bogus Huffman table definition"},
      {"JPEG of 12-bit samples", twelve_bit, "Unsupported JPEG data precision 12"},
      {"a damaged DICOM file under a PNG's name", dicom, "not a PNG, JPEG, WebP, BMP or TIFF image"},
  };
  // One run per file, beside a good one, so that each case answers for itself.
  testing::write_file(dir / "good.png", testing::png_file(good));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const fs::path seq = dir / ("seq" + std::to_string(i));
    const std::string name = std::string("damaged") + (c.bytes.starts_with("\xFF\xD8") ? ".jpg" : ".png");
    fs::create_directory(seq);
    fs::copy_file(dir / "good.png", seq / "a_good.png");
    testing::write_file(seq / name, c.bytes);
    const auto r = run_cli(dir.path(), {"--lang", "en", "--images", "-f", "gif", "-o", "out", seq.string()});
    // A frame that fails leaves the sequence incomplete: status 3.
    EXPECT_EQ(r.status, c.reason ? 3 : 0) << r.out << r.err;
    for (const char* library_words : {"libpng", "libjpeg", "Corrupt JPEG", "Premature end"})
      EXPECT_EQ((r.out + r.err).find(library_words), std::string::npos) << r.out << r.err;
    const std::string line = "Warning: Image sequence load error " + name + " - cannot decode " + name;
    if (c.reason) EXPECT_NE(r.out.find(line + ": " + c.reason + "\n"), std::string::npos) << r.out;
    else EXPECT_EQ(r.out.find(line), std::string::npos) << r.out;
  }
}

TEST(CliInputs, FoldersStandForTheirFilesAsADropWouldAddThem) {
  TempDir dir;
  const fs::path seq = dir / "seq";
  fs::create_directories(seq / "sub");
  for (const char* name : {"img_10.png", "img_2.png", "notes.txt", "clip.mp4", "sub/img_1.png"})
    testing::write_file(seq / name, "");
  const std::string img_2 = (seq / "img_2.png").string(), img_10 = (seq / "img_10.png").string();
  testing::RecordingReporter reporter;

  auto resolve = [&](std::vector<std::string> arguments) {
    auto options = *cli::parse_command_line(arguments).options;
    const auto empty_folders = cli::resolve_cli_inputs(options, reporter);
    return std::pair{options.settings, empty_folders};
  };
  // Images in natural order, a file named again counted once, the crop on the whole sequence.
  const auto [images, none] = resolve({"--images", "--crop", "0.1,0,0,0", img_10, seq.string()});
  EXPECT_EQ(images.video_paths, (std::vector<fs::path>{img_2, img_10}));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(images.manual_crop_settings.count(_manual_crop_key_for_images(std::vector<std::string>{img_2, img_10})),
            1u);
  // Without --images a folder gives its videos and animations only.
  EXPECT_EQ(resolve({seq.string()}).first.video_paths, std::vector<fs::path>{seq / "clip.mp4"});
  // A folder with nothing of the wanted kind is named back.
  const auto [nothing, empty] = resolve({(seq / "sub").string()});
  EXPECT_TRUE(nothing.video_paths.empty());
  EXPECT_EQ(empty, std::vector<std::string>{(seq / "sub").string()});
}

TEST(CliOptions, ParsesIntoTheRunSettings) {
  const auto parsed = cli::parse_command_line({"-m", "final", "--unit=time", "-i", "0.5", "--site", "x_twitter",
                                               "--jpg-quality", "80", "--fps", "12", "--gif-colors", "AUTO",
                                               "--max-size", "2.5", "--", "-odd-name.mp4"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const ProcessingSettings& s = parsed.options->settings;
  EXPECT_EQ(s.fps_mode, FPS_MODE_FINAL_FRAME);
  EXPECT_EQ(s.interval_unit, IntervalUnit::time);
  EXPECT_EQ(s.frame_interval_value, "0.5");
  EXPECT_EQ(s.site_preset_key, "x_twitter");
  EXPECT_EQ(s.jpg_quality, 80);
  EXPECT_EQ(s.gif_fps, 12);
  EXPECT_EQ(s.webp_fps, 12);
  EXPECT_EQ(s.gif_colors, std::nullopt);
  EXPECT_EQ(s.manual_limits.limits.animation_size_limit_mb, 2.5);
  EXPECT_EQ(s.video_paths, (std::vector<std::filesystem::path>{"-odd-name.mp4"}));
  EXPECT_EQ(cli::parse_command_line({"--fps", "51", "a.mp4"}).error, "--fps expects auto or a whole number from 1 to 50");
}

TEST(CliOptions, UsageErrorsUseTheGnuWording) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--x", "a.mp4"}, "unrecognized option '--x'"},
      {{"--x=1", "a.mp4"}, "unrecognized option '--x=1'"},
      {{"-z", "a.mp4"}, "invalid option -- 'z'"},
      {{"--dedup=yes", "a.mp4"}, "option '--dedup' doesn't allow an argument"},
      {{"a.mp4", "--format"}, "option '--format' requires an argument"},
      {{"a.mp4", "-f"}, "option '-f' requires an argument"},
      {{"--dedup"}, "missing input operand"},
  };
  for (const auto& [arguments, error] : cases) {
    const auto parsed = cli::parse_command_line(arguments);
    EXPECT_FALSE(parsed.options) << arguments[0];
    EXPECT_EQ(parsed.error, error) << arguments[0];
  }
}

TEST(CliOptions, HelpAndManualPageDescribeEveryOption) {
  const std::string help = cli::usage_text();
  const std::string man = cli::man_page();
  // roff spells a hyphen "\-".
  const auto in_roff = [](std::string text) {
    for (std::size_t at = 0; (at = text.find('-', at)) != std::string::npos; at += 2) text.insert(at, "\\");
    return text;
  };
  for (const cli::OptionDoc& doc : cli::option_docs()) {
    SCOPED_TRACE(doc.long_name);
    EXPECT_NE(help.find(doc.long_name), std::string::npos);
    EXPECT_NE(man.find("\\fB" + in_roff(doc.long_name) + "\\fR"), std::string::npos);
    if (!doc.short_name.empty()) EXPECT_NE(man.find("\\fB" + in_roff(doc.short_name) + "\\fR, "), std::string::npos);
    // The option is accepted by the parser under the name the documents give it.
    std::vector<std::string> arguments{doc.long_name};
    if (!doc.value_name.empty()) arguments.push_back(doc.values.empty() ? "1" : doc.values.front());
    arguments.push_back("a.mp4");
    EXPECT_EQ(cli::parse_command_line(arguments).error.find("option '"), std::string::npos);
  }
}

}  // namespace
}  // namespace vistrel
