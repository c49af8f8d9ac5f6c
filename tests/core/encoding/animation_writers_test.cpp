/*
 * Saves small synthetic clips as GIF and WebP, then checks the files from both ends: their raw
 * structure and the frames an animated image reader decodes from them. The fixture turns its list
 * of frame files into a frame source, runs one generator and leaves the outcome in `result`, so a
 * test first writes frames and adjusts settings, then saves, then looks at the file, `result` and
 * the log. The middle tests cover site-mode caps, a stop during a save and the equality of
 * streamed and fully loaded encodings. The closing tests need no fixture and pin the rounding of
 * sizes, scales and GIF delays.
 */
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <fstream>
#include <iterator>
#include <set>

#include "animation_fixture.h"
#include "core/encoding/animation_planner.h"
#include "core/encoding/animation_scaling.h"
#include "core/encoding/gif_animation.h"
#include "core/encoding/still_encoding.h"
#include "core/encoding/webp_animation.h"
#include "core/imaging/animated_image_reader.h"
#include "core/imaging/free_with.h"
#include "core/imaging/gif_quantizer.h"
#include "core/imaging/gif_writer.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::Alpha;
using testing::colour_frame;

// The stream-buffer iterators copy raw bytes without skipping whitespace, as formatted extraction
// would. A file that cannot be opened gives an empty vector rather than an error.
std::vector<std::uint8_t> bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Alpha is dropped from both pictures first, because a matching alpha channel would raise the
// score without saying anything about the colours. Both must have the same size.
double psnr_against(const cv::Mat& decoded_bgra, const cv::Mat& source_bgra) {
  cv::Mat a, b;
  cv::cvtColor(decoded_bgra, a, cv::COLOR_BGRA2BGR);
  cv::cvtColor(source_bgra, b, cv::COLOR_BGRA2BGR);
  return cv::PSNR(a, b);
}

// The writers as the plain format describes them: every GIF frame whole.
// Drawing only what changed has tests of its own.
struct AnimationWriters : testing::AnimationFixture {
  FitResult result;  // of the last save

  AnimationWriters() { settings.gif_changes_only = false; }

  // The first file is decoded here just to learn the frame size, so `paths` must not be empty:
  // call write_frames before any save.
  AnimationFrameSource source(std::size_t budget = DEFAULT_SCALED_FRAME_BUDGET_BYTES) const {
    std::vector<fs::path> files(paths.begin(), paths.end());
    return AnimationFrameSource(files, load_animation_frame(files.front()).size(), budget);
  }
  // Sum of the source files' sizes on disk, which the fit job takes as an input beside the frames.
  std::int64_t total_bytes() const {
    std::int64_t total = 0;
    for (const auto& p : paths) total += static_cast<std::int64_t>(fs::file_size(p));
    return total;
  }
  // The frame source is a local that lives until the generator returns. Each call overwrites
  // `result`, so a test that needs the outcome of an earlier save must copy it before the next
  // one. Tests that compare two saves pass different names, otherwise the second would replace the
  // first.
  fs::path gif(std::size_t budget = DEFAULT_SCALED_FRAME_BUDGET_BYTES, const std::string& name = "animation.gif") {
    const fs::path out = folder / name;
    const AnimationFrameSource frames = source(budget);
    result = _generate_gif_animation(fit_job(frames, out, total_bytes()));
    return out;
  }
  fs::path webp(std::size_t budget = DEFAULT_SCALED_FRAME_BUDGET_BYTES, const std::string& name = "animation.webp") {
    const fs::path out = folder / name;
    const AnimationFrameSource frames = source(budget);
    result = _generate_webp_animation(fit_job(frames, out, total_bytes()));
    return out;
  }
};

TEST_F(AnimationWriters, GifRoundTripKeepsFramesDelaysLoopAndDisposal) {
  write_frames(6);
  const fs::path out = gif();

  const auto structure = testing::read_gif_structure(out);
  EXPECT_EQ(structure.width, 64);
  EXPECT_EQ(structure.height, 48);
  EXPECT_EQ(structure.loop_count, 0);  // endless
  ASSERT_EQ(structure.frames.size(), 6u);
  for (const auto& frame : structure.frames) {
    EXPECT_EQ(frame.disposal, DISPOSE_BACKGROUND);
    EXPECT_EQ(frame.delay_cs, 10);  // 10 fps: 100 ms
    EXPECT_EQ(frame.transparent_index, NO_TRANSPARENT_COLOR);
  }

  // The structure above shows what was written; this second pass goes through the decoder, which
  // reports the delay of 10 hundredths as 100 ms.
  const auto reader = open_animated_image(out);
  ASSERT_EQ(reader->frame_count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(reader->frame_duration_ms(i), 100);
    EXPECT_GT(psnr_against(reader->seek(i), colour_frame(i)), 24.0) << "frame " << i;
  }

  ASSERT_TRUE(result.fitted);
  // A GIF fit carries a colour count and leaves the quality empty; a WebP fit does the reverse.
  EXPECT_EQ(result.fitted->colors, 256);
  EXPECT_FALSE(result.fitted->quality);
  EXPECT_EQ(result.fitted->scale, 1.0);
  EXPECT_EQ(result.fitted->frame_count, 6);
  EXPECT_EQ(result.fitted->fps, 10.0);
  EXPECT_EQ(result.fitted->frame_duration_ms, 100);
  EXPECT_EQ(result.size_bytes, static_cast<std::int64_t>(fs::file_size(out)));
  // Outside site mode and without a limit: one save, no attempt message.
  EXPECT_EQ(reporter.log_keys(), std::vector<std::string>{"log.gif_compression_success"});
  // No partial file may remain beside the finished one.
  EXPECT_FALSE(fs::exists(fs::path(out).concat(".part")));
}

TEST_F(AnimationWriters, GifColourOverridesLimitThePaletteAndReserveIndex255ForTransparency) {
  struct Case {
    int colours;
    Alpha alpha;
    int threshold;
    std::size_t max_real_colours;
    int table_size;  // 0: any power of two up to the limit
  };
  // With transparency the table always has 256 entries, since index 255 must exist. Of 32
  // requested colours one goes to transparency, which leaves 31 real ones, while a request for 2
  // still keeps 2 real ones.
  const Case cases[] = {
      {32, Alpha::opaque, 0, 32, 32},      {2, Alpha::opaque, 0, 2, 2},
      {32, Alpha::transparent, 0, 31, 256}, {2, Alpha::transparent, 0, 2, 256},
      {32, Alpha::transparent, 128, 31, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + (c.alpha == Alpha::transparent
                                                  ? " transparent, threshold " + std::to_string(c.threshold)
                                                  : " opaque"));
    settings.step_override = c.colours;
    settings.gif_alpha_threshold = c.threshold;
    write_frames(3, {64, 48}, c.alpha);
    const auto structure = testing::read_gif_structure(gif());
    ASSERT_EQ(structure.frames.size(), 3u);
    for (const auto& frame : structure.frames) {
      EXPECT_EQ(frame.colour_table_size, c.table_size);
      std::set<int> real;
      // In opaque frames the transparent index is NO_TRANSPARENT_COLOR, which matches no pixel
      // index, so each index used is counted.
      for (auto index : frame.indices)
        if (index != frame.transparent_index) real.insert(index);
      EXPECT_LE(real.size(), c.max_real_colours);
      if (c.alpha == Alpha::opaque) {
        EXPECT_EQ(frame.transparent_index, NO_TRANSPARENT_COLOR);
        continue;
      }
      EXPECT_EQ(frame.transparent_index, 255);
      // The set is ordered, so its last element is the highest real index in use; it has to stay
      // below the reserved 255.
      EXPECT_LT(*real.rbegin(), 255);
      EXPECT_EQ(frame.indices[0], 255);  // alpha 0
      // The strip with alpha 100: transparent only when the threshold reaches it.
      const int strip = frame.indices[64 / 4 + 1];
      // Column 17 of the top row lies just past the transparent quarter (columns 0 to 15). Its
      // alpha of 100 turns transparent at threshold 128 and stays a real colour at threshold 0.
      EXPECT_EQ(strip == 255, c.threshold >= 100);
    }
    EXPECT_TRUE(reporter.logged("log.gif_colors_manual"));
  }
}

TEST_F(AnimationWriters, WebpRoundTripKeepsFramesDelaysLoopAndAlpha) {
  write_frames(5, {64, 48}, Alpha::transparent);
  settings.step_override = 95;
  const fs::path out = webp();

  const auto bytes = bytes_of(out);
  // WebPData only points into `bytes`, and the demuxer reads through it, so the vector has to
  // outlive both.
  const WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPDemuxer, FreeWith<WebPDemuxDelete>> demux(WebPDemux(&data));
  ASSERT_TRUE(demux);
  EXPECT_EQ(WebPDemuxGetI(demux.get(), WEBP_FF_LOOP_COUNT), 0u);
  EXPECT_EQ(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT), 5u);

  const auto reader = open_animated_image(out);
  ASSERT_EQ(reader->frame_count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(reader->frame_duration_ms(i), 100);
    const cv::Mat& frame = reader->seek(i);
    EXPECT_EQ(frame.at<cv::Vec4b>(10, 2)[3], 0) << "frame " << i;  // transparent quarter
    EXPECT_EQ(frame.at<cv::Vec4b>(10, 40)[3], 255) << "frame " << i;
    // Starts at column 24, clear of the transparent quarter and the strip beside it, so the
    // comparison covers opaque pixels alone.
    const cv::Rect opaque(24, 0, 40, 48);
    // Lossy YUV 4:2:0 on a tiny, sharp-edged frame: close, but not near lossless.
    EXPECT_GT(psnr_against(frame(opaque), colour_frame(i, {64, 48}, Alpha::transparent)(opaque)), 20.0);
    // Scoring badly against the following frame proves that the frames are distinct and in order;
    // the lower bound above could otherwise be met by a neighbour that looks alike.
    EXPECT_LT(psnr_against(frame(opaque), colour_frame(i + 1, {64, 48}, Alpha::transparent)(opaque)), 15.0);
  }
  ASSERT_TRUE(result.fitted);
  EXPECT_EQ(result.fitted->quality, 95);
  EXPECT_FALSE(result.fitted->colors);
  EXPECT_EQ(reporter.log_keys(),
            (std::vector<std::string>{"log.webp_quality_manual", "log.webp_compression_success"}));
}

// The width cap of 40 on 80 x 60 frames gives a scale of 40 / 80 = 0.5 and so a height of 30. The
// cap is announced before any attempt is logged.
TEST_F(AnimationWriters, SiteModeScalesFramesWithinTheCapsAndLogsEveryAttempt) {
  write_frames(4, {80, 60});
  site_mode(1.0, std::nullopt);
  settings.limits.max_width = 40;  // frame_only: every frame capped to half size
  const fs::path out = gif();
  const auto structure = testing::read_gif_structure(out);
  EXPECT_EQ(structure.width, 40);
  EXPECT_EQ(structure.height, 30);
  ASSERT_TRUE(result.fitted);
  EXPECT_EQ(result.fitted->scale, 0.5);
  const auto keys = reporter.log_keys();
  EXPECT_EQ(keys.front(), "log.site_dimension_limit");
  EXPECT_NE(std::find(keys.begin(), keys.end(), "log.gif_colors_site_auto"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "log.gif_compression_colors"), keys.end());
}

// A stop request that arrives while a save is being written ends it at the
// next frame: no file stays and the search is marked aborted, although the
// save would have fitted.
TEST_F(AnimationWriters, AStopDuringASaveEndsItWithoutLeavingAFile) {
  write_frames(40);
  for (const char* format : {"gif", "webp"}) {
    SCOPED_TRACE(format);
    const bool is_gif = std::string_view(format) == "gif";
    // The previous format's pass left the flag set, which would stop this one before its first
    // attempt.
    stop = false;
    site_mode(100.0);
    // The attempt message serves as the trigger, so the request arrives once the attempt is under
    // way and not before the search starts.
    reporter.on_log = [&](std::string_view key) {
      if (key == (is_gif ? "log.gif_compression_colors" : "log.webp_compression_quality")) stop = true;
    };
    const fs::path out = is_gif ? gif() : webp();
    // The callback holds a reference to `is_gif`, which ends with this iteration, so it must be
    // removed before the loop goes on.
    reporter.on_log = nullptr;
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.fitted);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(fs::path(out).concat(".part")));
    EXPECT_EQ(reporter.log_keys().back(), is_gif ? "log.gif_compression_stopped" : "log.webp_compression_stopped");
  }
}

// Frames decoded again for every step, frames kept between steps, and a
// plain encoding of fully loaded frames must all give the same file.
TEST_F(AnimationWriters, FramesDecodedOnDemandGiveTheSameFileAsFullLoading) {
  write_frames(9, {64, 48}, Alpha::transparent);
  site_mode(0.015, 500);  // several attempts of 256, 192 and 128 colours
  // A budget of 0 leaves no room to keep scaled frames between steps; std::size_t(-1) below is the
  // largest possible value, so there every frame can stay.
  const auto streamed = bytes_of(gif(0, "streamed.gif"));
  const auto streamed_lines = reporter.log_lines();
  const auto kept = bytes_of(gif(std::size_t(-1), "kept.gif"));
  EXPECT_EQ(streamed, kept);
  const auto all_lines = reporter.log_lines();
  // The reporter keeps adding to one log, so the lines of the second save are those after the
  // first save's count.
  EXPECT_EQ(std::vector<std::string>(all_lines.begin() + static_cast<std::ptrdiff_t>(streamed_lines.size()),
                                     all_lines.end()),
            streamed_lines);
  ASSERT_TRUE(result.fitted);
  const FittedAttempt fit = *result.fitted;
  // Guards the test itself: at full size the comparison would never exercise scaling.
  EXPECT_LT(fit.scale, 1.0);

  // Rebuilds the winning attempt by hand from its frame count, scale, colours and duration, with
  // every chosen frame in memory at once.
  std::vector<cv::Mat> loaded;
  for (std::size_t i : _select_animation_frame_indices(9, fit.frame_count))
    loaded.push_back(load_animation_frame(paths[i]));
  const fs::path reference = folder / "reference.gif";
  {
    // The canvas takes the size of the first scaled frame, which the rest share. The block
    // destroys the writer before the file is read back.
    GifAnimationWriter writer(reference, _scale_frame(loaded.front(), fit.scale, std::nullopt, std::nullopt).size());
    for (const auto& frame : _scale_frames(loaded, fit.scale, std::nullopt, std::nullopt)) {
      PaletteFrame palette = _quantize_gif_frame(frame, *fit.colors, 0);
      optimize_gif_palette(palette);
      writer.add(palette, gif_delay_centiseconds(fit.frame_duration_ms));
    }
    writer.finish();
  }
  EXPECT_EQ(streamed, bytes_of(reference));

  // The two names differ, so the order in which the arguments are evaluated does not matter.
  EXPECT_EQ(bytes_of(webp(0, "streamed.webp")), bytes_of(webp(std::size_t(-1), "kept.webp")));
}

TEST(AnimationScaling, SizesRoundHalfToEvenWithinEachFramesCaps) {
  const cv::Mat frame(10, 25, CV_8UC4, cv::Scalar(1, 2, 3, 255));
  // 25 x 0.5 = 12.5 -> 12, 10 x 0.5 = 5; 25 x 0.3 = 7.5 -> 8, 10 x 0.3 = 3.
  EXPECT_EQ(_scale_frame(frame, 0.5, std::nullopt, std::nullopt).size(), cv::Size(12, 5));
  EXPECT_EQ(_scale_frame(frame, 0.3, std::nullopt, std::nullopt).size(), cv::Size(8, 3));
  // 25 x 0.01 and 10 x 0.01 both round to 0; each side is held at one pixel at least.
  EXPECT_EQ(_scale_frame(frame, 0.01, std::nullopt, std::nullopt).size(), cv::Size(1, 1));
  // The cap (width 10 of 25 = 0.4) wins over a larger request.
  EXPECT_EQ(_scale_frame(frame, 0.9, 10, std::nullopt).size(), cv::Size(10, 4));
  const auto copies = _scale_frames({frame}, 1.0, std::nullopt, std::nullopt);
  // Even at scale 1.0 the result has its own pixel buffer, so changing it leaves the source frame
  // untouched.
  EXPECT_NE(copies[0].data, frame.data);

  // The width cap allows 1280 / 1920 = 0.667, less than the requested 0.9; the height already
  // meets its cap. A request of 0.5 is below both limits and stands. Without a frame size the caps
  // cannot be turned into a scale, so the request is merely held between 0.01 and 1.0.
  EXPECT_DOUBLE_EQ(_get_effective_animation_scale(cv::Size(1920, 1080), 0.9, 1280, 1080), 1280.0 / 1920);
  EXPECT_DOUBLE_EQ(_get_effective_animation_scale(cv::Size(1920, 1080), 0.5, 1280, 1080), 0.5);
  EXPECT_DOUBLE_EQ(_get_effective_animation_scale(std::nullopt, 3.0, 10, 10), 1.0);
  EXPECT_DOUBLE_EQ(_get_effective_animation_scale(std::nullopt, 0.0, std::nullopt, std::nullopt), 0.01);
}

// Ties go to the even hundredth: 125 ms is 12.5 and becomes 12, while 135 ms is 13.5 and becomes
// 14.
TEST(GifDelay, MillisecondsBecomeHundredthsRoundedToTheNearest) {
  for (auto [ms, cs] : {std::pair{20, 2}, {33, 3}, {42, 4}, {50, 5}, {62, 6}, {125, 12}, {135, 14}, {1000, 100}})
    EXPECT_EQ(gif_delay_centiseconds(ms), cs) << ms;
}

}  // namespace
}  // namespace vistrel
