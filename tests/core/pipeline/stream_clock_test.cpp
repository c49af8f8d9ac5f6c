// Every frame of every file: clips made by ffmpeg as phones, browsers and
// recorders make them, read by every sampling rule, against the frames and
// times that ffmpeg's own tools find in them. What a container says of its
// frame count and length is wrong for most of them; the reading must not care.
#include <cmath>

#include "core/crop/manual_crop_assignments.h"
#include "core/pipeline/process_input.h"
#include "core/pipeline/video_extraction.h"
#include "pipeline_fixture.h"
#include "support/ffmpeg_clips.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::ProbedClip;
using testing::quoted;

// 1 s at 10 fps, 1 s at 60 fps, 1 s at 10 fps: 80 frames in 3 s, of which
// a container's single rate describes only some.
const std::vector<testing::FrameRun> VARIABLE_RATE = {{10, 0.1}, {60, 1 / 60.0}, {10, 0.1}};

struct Clip {
  const char* name;
  std::string encoder;  // ffmpeg's arguments between the input and the output
  bool piped = false;   // written to a pipe: no length, no index
};

struct StreamClock : testing::PipelineFixture {
  fs::path make(const Clip& clip) {
    const fs::path path = dir / clip.name;
    testing::make_clip(dir.path(), VARIABLE_RATE, clip.encoder,
                       clip.piped ? "- > " + quoted(path) : quoted(path));
    return path;
  }

  // A constant 25 fps clip of 4 s cut at 1.3 s without re-encoding: the
  // frames before the keyframe at 1.0 s stay in the file, marked to be dropped.
  fs::path make_cut() {
    const fs::path whole = dir / "whole.mp4";
    testing::make_clip(dir.path(), {{100, 0.04}}, "-c:v libx264 -crf 10 -g 25 -bf 2", quoted(whole));
    const fs::path cut = dir / "cut.mp4";
    testing::command_output("ffmpeg -nostdin -loglevel error -y -ss 1.3 -i " + quoted(whole) + " -c copy " + quoted(cut));
    return cut;
  }

  std::optional<InputMetadata> extract(const fs::path& input, const std::string& folder) {
    RunContext context(settings, reporter, stop);
    context.final_output_path = dir / folder;
    fs::create_directories(context.final_output_path);
    return extract_frames_from_video(context, input.string(), "clip");
  }
};

std::vector<int> indices(const ProbedClip& clip, const std::vector<std::size_t>& picked) {
  std::vector<int> out;
  for (std::size_t i : picked) out.push_back(clip.frames[i].index);
  return out;
}

// The first frame at or after each multiple of the interval, from the first
// frame: for a constant rate every step-th frame.
std::vector<std::size_t> every_interval(const ProbedClip& clip, double seconds) {
  const long long step = std::max<long long>(1, static_cast<long long>(seconds * clip.fps));
  const double period = static_cast<double>(step) / clip.fps;
  std::vector<std::size_t> picked;
  long long next = 0;
  for (std::size_t i = 0; i < clip.frames.size(); ++i) {
    const double t = clip.frames[i].seconds - clip.frames[0].seconds;
    if (t < next * period - 1e-6) continue;
    picked.push_back(i);
    next = static_cast<long long>(std::floor((t + 1e-6) / period)) + 1;
  }
  return picked;
}

TEST_F(StreamClock, GeneratedClipsReadAsFfmpegDecodesThem) {
  const std::string h264 = "-c:v libx264 -crf 10 -bf 2";
  const Clip clips[] = {
      {"vfr.mkv", h264},
      {"vfr.mp4", h264 + " -video_track_timescale 1000"},
      {"offset.ts", h264 + " -f mpegts"},                     // timestamps from about 1.4 s
      {"offset.mkv", h264 + " -output_ts_offset 10"},         // timestamps from 10 s
      {"piped.webm", "-c:v libvpx-vp9 -crf 10 -b:v 0 -deadline realtime -cpu-used 8 -f webm -live 1", true},
      {"cut.mp4", ""},
  };
  settings.output_format = OutputFormat::png;
  for (const Clip& clip : clips) {
    SCOPED_TRACE(clip.name);
    const fs::path input = std::string(clip.name) == "cut.mp4" ? make_cut() : make(clip);
    const ProbedClip truth = testing::probe_clip(input);
    ASSERT_GT(truth.frames.size(), 50u);
    std::vector<std::size_t> all(truth.frames.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const std::string stem = fs::path(clip.name).stem().string() + fs::path(clip.name).extension().string().substr(1);

    // Every frame, to the end of the stream.
    settings.frame_interval_value = "1";
    settings.interval_unit = IntervalUnit::frame;
    auto record = extract(input, stem + "_all");
    ASSERT_TRUE(record);
    EXPECT_EQ(indices_of(record->paths), indices(truth, all));
    EXPECT_EQ(record->frames_read, static_cast<long long>(truth.frames.size()));
    EXPECT_EQ(record->total_frames, static_cast<long long>(truth.frames.size()));

    // Every 0.5 s, by the frames' own times.
    settings.frame_interval_value = "0.5";
    settings.interval_unit = IntervalUnit::time;
    record = extract(input, stem + "_half");
    ASSERT_TRUE(record);
    EXPECT_EQ(indices_of(record->paths), indices(truth, every_interval(truth, 0.5)));

    // The range [1, 2) s on the stream's own clock.
    settings.frame_interval_value = "1";
    settings.interval_unit = IntervalUnit::frame;
    settings.input_ranges[_manual_crop_key_for_media(input.string())] = {1.0, 2.0};
    std::vector<std::size_t> inside;
    for (std::size_t i = 0; i < truth.frames.size(); ++i)
      if (truth.frames[i].seconds >= 1.0 - 1e-6 && truth.frames[i].seconds < 2.0 - 1e-6) inside.push_back(i);
    record = extract(input, stem + "_range");
    ASSERT_TRUE(record);
    EXPECT_EQ(indices_of(record->paths), indices(truth, inside));
    ASSERT_TRUE(record->range && record->range->first_frame && record->range->last_frame);
    EXPECT_NEAR(*record->range->first_frame, truth.frames[inside.front()].seconds, 1e-4);
    EXPECT_NEAR(*record->range->last_frame, truth.frames[inside.back()].seconds, 1e-4);
    settings.input_ranges.clear();

    // The final frame: the last that decodes, found from near the end.
    settings.fps_mode = FPS_MODE_FINAL_FRAME;
    record = extract(input, stem + "_final");
    settings.fps_mode = FPS_MODE_NORMAL;
    ASSERT_TRUE(record);
    EXPECT_EQ(indices_of(record->paths), std::vector<int>{truth.frames.back().index});
    EXPECT_FALSE(reporter.logged("log.final_frame_fallback"));
  }
}

// A clip whose rate changes plays, as an animation, as long as its frames
// did: its rate comes from the frames' own times, not from the container's.
TEST_F(StreamClock, AVariableRateClipAnimatesAtItsOwnPace) {
  const fs::path input = make({"vfr.mkv", "-c:v libx264 -crf 10 -bf 2"});
  settings.output_format = OutputFormat::gif;
  RunContext context(settings, reporter, stop);
  ASSERT_EQ(process_one_video(context, input.string()).status, PROCESS_RESULT_SUCCESS);
  const InputMetadata& record = context.metadata_records.at(input.string());
  ASSERT_EQ(record.animation_frame_count, 80);
  // 80 frames in 3 s: 26.7 fps, shown 38 ms each (37.5 rounded to even).
  EXPECT_NEAR(*record.source_fps, 80 / 3.0, 0.01);
  EXPECT_EQ(record.animation_frame_duration_ms, 38);
}

}  // namespace
}  // namespace vistrel
