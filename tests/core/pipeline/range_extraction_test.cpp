// Ranges on every kind of input: the first frame kept is the first whose
// presentation time is at or after the start, the last the last before the
// end, and everything after extraction (sampling, limits, timing, the final
// frame, letterbox and duplicates) sees only those frames.
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/crop/manual_crop_assignments.h"
#include "core/imaging/animated_image_reader.h"
#include "core/pipeline/gif_webp_extraction.h"
#include "core/pipeline/image_sequence.h"
#include "core/pipeline/process_input.h"
#include "core/pipeline/run.h"
#include "core/pipeline/video_extraction.h"
#include "pipeline_fixture.h"
#include "support/animation_files.h"
#include "support/matroska_video.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::index_frame;
using testing::VideoRecipe;

// Both ends are included: run_of(120, 149, 7) gives 120, 127, 134, 141 and 148. A last below first
// gives an empty list.
std::vector<int> run_of(int first, int last, int step = 1) {
  std::vector<int> indices;
  for (int i = first; i <= last; i += step) indices.push_back(i);
  return indices;
}

// A bound left unset leaves that side of the range open, so an empty RangeCase stands for the
// whole input. Tests that take no frame list from the case leave expected empty.
struct RangeCase {
  std::optional<double> start;
  std::optional<double> end;
  std::vector<int> expected;  // source frames kept, in order
};

// The steps have an order: the range goes into settings under the input's crop key, then a context
// is built from those settings, then the extraction runs. Building the context inside
// extract_into, after set_range, keeps that order for the callers.
struct RangeExtraction : testing::PipelineFixture {
  // Assignment replaces an earlier range for the same input, so a loop over cases can go on using
  // one file. Two unset bounds still store an entry, and that entry must behave like no range at
  // all.
  void set_range(const fs::path& input, std::optional<double> start, std::optional<double> end) {
    settings.input_ranges[_manual_crop_key_for_media(input.string())] = {start, end};
  }

  // Runs extraction of `input` into a folder of its own, with a fresh reporter.
  template <class Extract>
  std::optional<InputMetadata> extract_into(const std::string& folder, testing::RecordingReporter& fresh,
                                            Extract&& extract) {
    // File numbering starts again at zero in each extraction, so two cases sharing a folder would
    // overwrite one another's frames. The reporter is passed in for the same reason: a key logged
    // by one case must not satisfy the check of the next.
    RunContext context(settings, fresh, stop);
    context.final_output_path = dir / folder;
    fs::create_directories(context.final_output_path);
    return extract(context);
  }

  // Callers vary the folder and the reporter from call to call; the name handed to the extraction
  // stays "clip" whatever the input is called.
  std::optional<InputMetadata> video_range(const fs::path& input, const RangeCase& c, const std::string& folder,
                                           testing::RecordingReporter& fresh) {
    set_range(input, c.start, c.end);
    return extract_into(folder, fresh, [&](RunContext& context) {
      return extract_frames_from_video(context, input.string(), "clip");
    });
  }

  // The string is built from a pair of iterators, so zero bytes inside the animation data survive;
  // a conversion through a C string would end at the first one.
  fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    testing::write_file(dir / name, std::string(bytes.begin(), bytes.end()));
    return dir / name;
  }
};

// H.264 with B-frames and keyframes far apart: the start is reached by
// seeking to the keyframe before it and decoding forward.
TEST_F(RangeExtraction, VideoKeepsTheFramesWhoseTimesLieInside) {
  // 300 frames at 30 fps last 10 s, and frame i stands at i / 30 s. The expected lists below all
  // follow from that.
  const auto input = video("clip.mp4", {.frames = 300, .fps = 30.0, .fourcc = cv::VideoWriter::fourcc('a', 'v', 'c', '1')});
  // Multiply a bound by 30 to check a case. A start of 4.01 gives 120.3, so 121 is the first frame
  // kept; an end of 5.01 gives 150.3, so 150 is the last. An end of 0.05 gives 1.5, which leaves
  // frames 0 and 1.
  const RangeCase cases[] = {
      {4.0, 5.0, run_of(120, 149)},          // bounds on frame times: the start kept, the end not
      {4.01, 5.01, run_of(121, 150)},        // bounds between frames
      {3.99, 4.01, {120}},                   // one frame
      {std::nullopt, 1.0, run_of(0, 29)},    // from the beginning
      {9.5, std::nullopt, run_of(285, 299)}, // to the end
      {0.0, 0.05, {0, 1}},
  };
  int n = 0;
  for (const auto& c : cases) {
    testing::RecordingReporter fresh(Language::en);
    const auto record = video_range(input, c, "case" + std::to_string(n++), fresh);
    ASSERT_TRUE(record) << c.start.value_or(-1);
    EXPECT_EQ(indices_of(record->paths), c.expected) << c.start.value_or(-1);
    ASSERT_TRUE(record->range);
    EXPECT_NEAR(*record->range->first_frame, c.expected.front() / 30.0, 1e-6);
    EXPECT_NEAR(*record->range->last_frame, c.expected.back() / 30.0, 1e-6);
    EXPECT_EQ(record->total_frames, static_cast<long long>(c.expected.size()));
    // The duration is the number of frames kept over the rate, not end minus start. The range from
    // 3.99 to 4.01 is 0.02 s wide but holds one frame, so its duration is 1/30 s.
    EXPECT_NEAR(*record->duration, c.expected.size() / 30.0, 1e-9);
    // However the range ends, before the last frame of the input or with it, neither of these keys
    // may be logged: reaching the end bound is no read failure.
    EXPECT_FALSE(fresh.logged("log.frame_processing_finished"));
    EXPECT_FALSE(fresh.logged("log.frame_read_errors_exceeded"));
  }
}

// A range is read by a decoder of its own from the keyframe before its
// start; each frame it writes is the very file the whole video's reading
// writes for that frame (rows of aligned and of unaligned width).
TEST_F(RangeExtraction, ARangedFrameIsTheSameFileAsTheWholeVideosFrame) {
  // The second input is 100 pixels wide, which makes 300 bytes for a row of three-byte pixels, no
  // multiple of 8 or 16. Row padding handled differently by the two ways of reading would show up
  // there and not in the first input.
  const fs::path inputs[] = {
      video("aligned.mp4", {.frames = 60, .fps = 30.0, .fourcc = cv::VideoWriter::fourcc('a', 'v', 'c', '1')}),
      video("unaligned.avi", {.frames = 60, .fps = 30.0, .size = {100, 60},
                              .frame = [](int i) { return index_frame(i, {100, 60}); }}),
  };
  for (const auto& input : inputs) {
    testing::RecordingReporter whole_reporter(Language::en), ranged_reporter(Language::en);
    // The empty case sets no bounds, so this pass reads all 60 frames through the same helper. The
    // two passes need folders of their own because both begin with the same file name.
    const auto whole = video_range(input, {}, input.stem().string() + "_whole", whole_reporter);
    const auto ranged = video_range(input, {1.0, 1.5, {}}, input.stem().string() + "_ranged", ranged_reporter);
    ASSERT_TRUE(whole && ranged);
    ASSERT_EQ(whole->paths.size(), 60u);
    // From 1.0 s up to 1.5 s at 30 fps are frames 30 to 44, which makes 15.
    ASSERT_EQ(ranged->paths.size(), 15u);
    // File i of the range is source frame 30 + i, hence the offset into the whole video's list.
    // The bytes of the files are compared, so even a difference of one grey level in the decoded
    // picture that reaches the encoder's output would fail.
    for (std::size_t i = 0; i < ranged->paths.size(); ++i)
      EXPECT_EQ(testing::read_file(ranged->paths[i]), testing::read_file(whole->paths[30 + i])) << input << i;
  }
}

TEST_F(RangeExtraction, SamplingCountsFromTheStart) {
  const auto input = video("clip.mp4", {.frames = 300, .fps = 30.0, .fourcc = cv::VideoWriter::fourcc('a', 'v', 'c', '1')});
  struct Case {
    const char* interval;
    IntervalUnit unit;
    RangeCase range;
  };
  // Every seventh frame from 120 gives 120, 127, 134, 141 and 148; counted from the start of the
  // input it would give 126, 133 and so on. In the second case 2.01 s falls between frames 60 and
  // 61, and 0.5 s is 15 frames, so 61, 76, 91 and 106 are kept.
  const Case cases[] = {
      {"7", IntervalUnit::frame, {4.0, 5.0, run_of(120, 149, 7)}},
      {"0.5", IntervalUnit::time, {2.01, 4.0, run_of(61, 119, 15)}},
  };
  int n = 0;
  for (const auto& c : cases) {
    settings.frame_interval_value = c.interval;
    settings.interval_unit = c.unit;
    testing::RecordingReporter fresh(Language::en);
    const auto record = video_range(input, c.range, "case" + std::to_string(n++), fresh);
    ASSERT_TRUE(record);
    EXPECT_EQ(indices_of(record->paths), c.range.expected) << c.interval;
    // File numbers count the files written, not the source frames, so a range that begins at frame
    // 120 still begins with number zero.
    EXPECT_EQ(file_names(record->paths).front(), "frame_000000.jpg");
  }
}

// Frame times no constant rate gives (the container reports 1000 fps, its
// time base): which frames are inside is decided by their own times.
TEST_F(RangeExtraction, VariableFrameRateVideo) {
  const std::vector<int> times_ms = {0, 40, 80, 120, 300, 310, 320, 330, 600, 700, 710, 1000, 1033, 1066, 1500};
  std::vector<cv::Mat> frames;
  for (std::size_t i = 0; i < times_ms.size(); ++i) frames.push_back(index_frame(static_cast<int>(i)));
  const auto input = dir / "vfr.mkv";
  testing::write_matroska_mjpeg(input, frames, times_ms, 1540);
  // Compare the bounds with times_ms directly. From 0.305 to 0.7 the frames at 310, 320, 330 and
  // 600 ms are inside, indices 5 to 8, while the one at 700 ms stands on the end and is left out.
  // The last case lies wholly in the gap between 120 and 300 ms.
  const RangeCase cases[] = {
      {0.3, 0.6, {4, 5, 6, 7}},
      {0.305, 0.7, {5, 6, 7, 8}},
      {0.7, 1.0, {9, 10}},
      {1.0, std::nullopt, {11, 12, 13, 14}},
      {std::nullopt, 0.12, {0, 1, 2}},
      {0.121, 0.299, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    testing::RecordingReporter fresh(Language::en);
    // n goes up while the folder name is made, so the n printed by a failed check below is one
    // more than the number in the folder's name.
    const auto record = video_range(input, c, "case" + std::to_string(n++), fresh);
    if (c.expected.empty()) {
      // Between two frames: the frames themselves say the range is empty.
      EXPECT_FALSE(record) << n;
      EXPECT_TRUE(fresh.logged("log.range_outside_input")) << n;
      continue;
    }
    ASSERT_TRUE(record) << n;
    EXPECT_EQ(indices_of(record->paths), c.expected) << n;
    // The recorded times must be the frames' own. Index over rate cannot give them: frame 4 stands
    // at 300 ms, frame 5 at 310 ms and frame 8 at 600 ms.
    EXPECT_NEAR(*record->range->first_frame, times_ms[c.expected.front()] / 1000.0, 1e-6) << n;
    EXPECT_NEAR(*record->range->last_frame, times_ms[c.expected.back()] / 1000.0, 1e-6) << n;
  }
}

TEST_F(RangeExtraction, FinalFrameIsTheLastInsideTheRange) {
  // In this mode a single file is written, so each expected list has one entry: the last frame
  // before the end bound.
  settings.fps_mode = FPS_MODE_FINAL_FRAME;
  const auto h264 = video("clip.mp4", {.frames = 300, .fps = 30.0, .fourcc = cv::VideoWriter::fourcc('a', 'v', 'c', '1')});
  const std::vector<int> times_ms = {0, 40, 80, 120, 300, 310, 320, 330, 600};
  std::vector<cv::Mat> frames;
  for (std::size_t i = 0; i < times_ms.size(); ++i) frames.push_back(index_frame(static_cast<int>(i)));
  const auto vfr = dir / "vfr.mkv";
  testing::write_matroska_mjpeg(vfr, frames, times_ms, 700);
  struct Case {
    fs::path input;
    RangeCase range;
  };
  // For the 30 fps clip an end of 5.0 s is frame 150, so 149 is the final one. In the other file
  // the frame at 600 ms is excluded by an end of 0.6, which leaves index 7 at 330 ms; an end of
  // 0.3 excludes the frame at 300 ms and leaves index 3 at 120 ms.
  const Case cases[] = {
      {h264, {4.0, 5.0, {149}}},
      {h264, {4.0, std::nullopt, {299}}},
      {h264, {std::nullopt, 0.5, {14}}},
      {vfr, {0.1, 0.6, {7}}},
      {vfr, {0.1, 0.3, {3}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    testing::RecordingReporter fresh(Language::en);
    const auto record = video_range(c.input, c.range, "case" + std::to_string(n++), fresh);
    ASSERT_TRUE(record) << n << ::testing::PrintToString(fresh.log_lines());
    EXPECT_EQ(indices_of(record->paths), c.range.expected) << n;
    EXPECT_EQ(file_names(record->paths), std::vector<std::string>{"frame_final.jpg"});
    // The range still starts well before that frame, but just one frame was kept, so the record
    // names the same time as first and last.
    EXPECT_EQ(record->range->first_frame, record->range->last_frame);
  }
}

// Frame times 0, 100, 600, 700, 900, 1200, 1250 and 2250 ms, the third frame
// having no usable delay (shown 100 ms); each frame is grey level 20 * i.
TEST_F(RangeExtraction, AnimationsFollowTheirUnevenFrameTimes) {
  const std::vector<int> shown_ms = {100, 500, 100, 200, 300, 50, 1000, 100};
  testing::GifRecipe gif;
  gif.width = gif.height = 8;
  // Colour c of the map is grey level c, so the pixel value written into a frame is also the level
  // read back from it.
  for (int c = 0; c < 256; ++c) gif.global_map.push_back({std::uint8_t(c), std::uint8_t(c), std::uint8_t(c)});
  std::vector<cv::Mat> webp_frames;
  for (std::size_t i = 0; i < shown_ms.size(); ++i) {
    testing::GifFrameRecipe frame;
    frame.width = frame.height = 8;
    frame.pixels.assign(64, static_cast<std::uint8_t>(20 * i));
    // GIF delays count hundredths of a second, so 500 ms becomes 50. The third frame is written
    // with a delay of 0, and shown_ms holds the 100 ms the reader is expected to give it, which
    // lets one list describe both files.
    frame.delay_cs = i == 2 ? 0 : shown_ms[i] / 10;
    gif.frames.push_back(frame);
    webp_frames.emplace_back(8, 8, CV_8UC4, cv::Scalar(20.0 * i, 20.0 * i, 20.0 * i, 255));
  }
  const fs::path inputs[] = {write("uneven.gif", testing::write_gif(gif)),
                             write("uneven.webp", testing::write_animated_webp(webp_frames, shown_ms))};
  struct Case {
    RangeCase range;
    double fps;  // the average rate of the frames inside
  };
  // The rate is the number of frames kept over the time they are shown. Frames 2, 3 and 4 last 100
  // + 200 + 300 = 600 ms, which gives 5 fps; frames 3, 4 and 5 last 200 + 300 + 50 = 550 ms. Frame
  // 6 stands exactly at 1.25 s, so that value leaves it out as an end and takes it in as a start.
  const Case cases[] = {
      {{0.6, 1.2, {2, 3, 4}}, 3 * 1000.0 / 600},  // the end on a frame's start leaves it out
      {{0.65, 1.25, {3, 4, 5}}, 3 * 1000.0 / 550},
      {{1.25, std::nullopt, {6, 7}}, 2 * 1000.0 / 1100},
      {{std::nullopt, 0.1, {0}}, 10.0},
  };
  // PNG is lossless, so writing the stills adds no change to the grey levels that identify the
  // frames.
  settings.output_format = OutputFormat::png;
  int n = 0;
  for (const auto& input : inputs) {
    for (const auto& c : cases) {
      set_range(input, c.range.start, c.range.end);
      testing::RecordingReporter fresh(Language::en);
      const auto record = extract_into("case" + std::to_string(n++), fresh, [&](RunContext& context) {
        return extract_frames_from_gif_webp(context, input.string(), "uneven", nullptr, std::nullopt, false);
      });
      ASSERT_TRUE(record) << input << n;
      // The mean grey over 20, rounded, is the frame index: a level of 60 gives 3. Levels lie 20
      // apart, so a loss of a few levels in the animation's own coding still rounds to the right
      // frame.
      std::vector<int> indices;
      for (const auto& path : record->paths)
        indices.push_back(static_cast<int>(cv::mean(cv::imread(path, cv::IMREAD_GRAYSCALE))[0] / 20 + 0.5));
      EXPECT_EQ(indices, c.range.expected) << input << n;
      EXPECT_DOUBLE_EQ(*record->source_fps, c.fps) << input << n;
      EXPECT_EQ(record->total_frames, static_cast<long long>(c.range.expected.size()));
    }
  }
}

TEST_F(RangeExtraction, ImageSequenceCountsImagesFromOne) {
  fs::create_directories(dir / "seq");
  std::vector<std::string> paths;
  // The number drawn into a picture is its position counted from one, so indices_of returns image
  // numbers here and not vector indices.
  for (int i = 1; i <= 10; ++i) {
    paths.push_back((dir / "seq" / ("frame" + std::to_string(i) + ".png")).string());
    cv::imwrite(paths.back(), index_frame(i, {48, 16}));
  }
  // The range of a sequence is stored under a key made from the whole list of paths, so the
  // extraction below gets the very same list.
  const std::string key = _manual_crop_key_for_images(paths);
  struct Case {
    InputRange range;  // image n stands at n - 1
    std::vector<int> expected;
  };
  // Image 3 stands at 2.0 and image 7 at 6.0; image 8 stands at 7.0, on the end bound, and is left
  // out. A start of 10.0 would need an image 11, so nothing remains of the ten.
  const Case cases[] = {
      {{2.0, 7.0}, {3, 4, 5, 6, 7}},
      {{9.0, std::nullopt}, {10}},
      {{std::nullopt, 1.0}, {1}},
      {{10.0, std::nullopt}, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    settings.input_ranges[key] = c.range;
    testing::RecordingReporter fresh(Language::en);
    const auto record = extract_into("case" + std::to_string(n++), fresh, [&](RunContext& context) {
      return _prepare_image_sequence_frames(context, std::vector<fs::path>(paths.begin(), paths.end()));
    });
    if (c.expected.empty()) {
      EXPECT_FALSE(record);
      // The message counts images from one as well: a start of 10.0 becomes image 11, and the open
      // end becomes the last image, 10. It is also the first line logged, so nothing may announce
      // the work before the range is checked.
      EXPECT_EQ(fresh.log_lines().front(), "Error: The sequence has 10 image(s); none lies in the range of images 11 to 10.");
      continue;
    }
    ASSERT_TRUE(record) << n;
    EXPECT_EQ(indices_of(record->paths), c.expected) << n;
    EXPECT_EQ(record->total_frames, static_cast<long long>(c.expected.size()));
    EXPECT_TRUE(record->range->image_sequence);
  }
}

// Bars on the first 40 frames, and every 15 frames the same pictures again:
// what lies outside the range is neither measured nor remembered.
TEST_F(RangeExtraction, LetterboxAndDuplicatesLookOnlyInside) {
  // The picture depends on i % 15, so the barred frames 15 to 29 repeat frames 0 to 14. From frame
  // 40 on the bars are gone, and frames 55 to 59 repeat frames 40 to 44.
  const auto input = video("bars.avi", {.frames = 60, .fps = 30.0, .size = {160, 90}, .frame = [](int i) {
                                          cv::Mat frame = index_frame(i % 15, {160, 90});
                                          cv::rectangle(frame, {0, 30, 160, 30}, cv::Scalar(90, 160, 200), cv::FILLED);
                                          if (i < 40) {
                                            cv::rectangle(frame, {0, 0, 160, 12}, cv::Scalar(0, 0, 0), cv::FILLED);
                                            cv::rectangle(frame, {0, 78, 160, 12}, cv::Scalar(0, 0, 0), cv::FILLED);
                                          }
                                          return frame;
                                        }});
  settings.auto_crop_letterbox = true;
  settings.remove_duplicates_var = true;
  settings.similarity_threshold = 0;
  // The two runs write below different base folders, so neither sees the other's output as a name
  // already taken.
  settings.output_folder = (dir / "whole").string();
  RunContext whole(settings, reporter, stop);
  ASSERT_EQ(process_one_video(whole, input.string()).status, PROCESS_RESULT_SUCCESS);
  EXPECT_TRUE(reporter.logged("log.letterbox_removed"));
  EXPECT_GT(whole.metadata_records.at(input.string()).inline_duplicate_removed, 0);

  // A start of 1.5 s is frame 45, which leaves frames 45 to 59: 15 different pictures without
  // bars. Had frames 40 to 44 been remembered, 55 to 59 would be dropped as duplicates; had the
  // first 40 been measured, their bars could lead to a crop.
  set_range(input, 1.5, std::nullopt);
  settings.output_folder = (dir / "ranged").string();
  testing::RecordingReporter fresh(Language::en);
  RunContext ranged(settings, fresh, stop);
  ASSERT_EQ(process_one_video(ranged, input.string()).status, PROCESS_RESULT_SUCCESS);
  EXPECT_TRUE(fresh.logged("log.letterbox_not_found"));
  const InputMetadata& record = ranged.metadata_records.at(input.string());
  EXPECT_EQ(record.inline_duplicate_removed, 0);
  EXPECT_EQ(record.paths.size(), 15u);
  EXPECT_EQ(cv::imread(record.paths.front()).rows, 90);  // not cropped
}

// The animation's rate comes from the range's own frames: 5 fps inside,
// where the whole file averages 8 frames in 2.35 s.
TEST_F(RangeExtraction, AnimationTimingComesFromTheRange) {
  const std::vector<int> shown_ms = {100, 500, 100, 200, 300, 50, 1000, 100};
  std::vector<cv::Mat> frames;
  for (std::size_t i = 0; i < shown_ms.size(); ++i)
    frames.emplace_back(16, 16, CV_8UC4, cv::Scalar(30.0 * i, 255 - 30.0 * i, 60, 255));
  const auto input = write("uneven.webp", testing::write_animated_webp(frames, shown_ms));
  settings.output_format = OutputFormat::gif;
  // The frames starting at 600, 700 and 900 ms are inside; the one at 1200 ms stands on the end
  // and is not. They are shown for 100, 200 and 300 ms.
  set_range(input, 0.6, 1.2);
  RunContext context(settings, reporter, stop);
  ASSERT_EQ(process_one_video(context, input.string()).status, PROCESS_RESULT_SUCCESS);
  const InputMetadata& record = context.metadata_records.at(input.string());
  EXPECT_EQ(record.animation_frame_count, 3);
  EXPECT_DOUBLE_EQ(*record.animation_fps, 5.0);
  const auto gif = open_animated_image(fs::path(*record.animation_path));
  EXPECT_EQ(gif->frame_count(), 3);
  // The animation is written at an even rate: 3 frames over 600 ms make 5 fps, so the first frame
  // lasts 200 ms although its source frame was shown for 100 ms.
  EXPECT_EQ(gif->frame_duration_ms(0), 200);
}

// The site's frame limit spreads over the range's frames, not the input's.
TEST_F(RangeExtraction, SiteFittingTakesOnlyTheRange) {
  const auto input = video("long.avi", {.frames = 1000, .fps = 30.0, .size = {48, 32}});
  settings.fps_mode = FPS_MODE_SITE_OPTIMIZE;
  settings.site_preset_key = "x_twitter";
  settings.output_format = OutputFormat::gif;
  testing::RecordingReporter fresh(Language::en);
  // At 30 fps a start of 10.0 s is frame 300, so 700 of the 1000 frames are inside.
  const auto record = video_range(input, {10.0, std::nullopt, {}}, "site", fresh);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->frame_limit, 350);
  EXPECT_EQ(record->frame_interval, 2);  // 700 frames inside
  EXPECT_EQ(record->extracted, 350);
  // Taking every second frame from 300 on gives 300 + 2 * 349 = 998 as the last of 350. Spread
  // over all 1000 frames, the same limit would need an interval of 3 and would leave the range
  // with fewer files than allowed.
  EXPECT_EQ(indices_of({record->paths.front(), record->paths.back()}), (std::vector<int>{300, 998}));
}

TEST_F(RangeExtraction, AnInputShorterThanTheStartFailsAlone) {
  const auto short_clip = video("short.avi", {.frames = 30, .fps = 30.0});
  const auto long_clip = video("long.avi", {.frames = 90, .fps = 30.0});
  // The short clip has 30 frames at 30 fps and ends at 1 s, before the start asked for. The long
  // one lasts 3 s, so frames 60 to 89 remain.
  set_range(short_clip, 2.0, std::nullopt);
  set_range(long_clip, 2.0, std::nullopt);
  // The failing input comes first, so the success of the second also shows that the run went on
  // after the failure.
  settings.video_paths = {short_clip.string(), long_clip.string()};
  auto context = make_context();
  const RunSummary summary = process_all_videos(context);
  EXPECT_EQ(summary.succeeded, 1);
  EXPECT_EQ(summary.failed, 1);
  const auto lines = reporter.log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Error: No frame of this input stands at or after the range's start 0:00:02.000 "
                      "(the input lasts 0:00:01.000)."),
            lines.end());
  // An open end is reported as the length of the input: 90 frames at 30 fps give 3 s.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Using the range 0:00:02.000 to 0:00:03.000."), lines.end());
  EXPECT_EQ(summary.outcomes[1].metadata->paths.size(), 30u);
}

}  // namespace
}  // namespace vistrel
