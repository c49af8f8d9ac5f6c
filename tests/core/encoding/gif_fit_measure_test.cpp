// The GIF search that measures attempts before writing them: frames
// compressed on their own assemble into the writer's file byte for byte, an
// attempt's summed size is its file's size, and the search keeps the file
// and says the lines the plain search would.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "animation_fixture.h"
#include "core/encoding/gif_animation.h"
#include "core/encoding/gif_frame_cache.h"
#include "core/imaging/gif_quantizer.h"
#include "core/imaging/gif_writer.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::Alpha;
using testing::colour_frame;

PaletteFrame palette_frame(const cv::Mat& bgra, int colors) {
  PaletteFrame frame = _quantize_gif_frame(bgra, colors, 0);
  optimize_gif_palette(frame);
  return frame;
}

struct GifFitMeasure : testing::AnimationFixture {
  fs::path out = folder / "animation.gif";
};

// Frames of differing tables (local tables), a repeat of the first frame
// (its table is the global one), a two-colour frame (small table) and
// transparent frames (256 entries with index 255), at two colour counts.
TEST_F(GifFitMeasure, CachedFramesAssembleToTheWritersFileAndTheirSizesAddUpToIt) {
  std::vector<cv::Mat> frames;
  for (int i = 0; i < 4; ++i) frames.push_back(colour_frame(i, {50, 30}));
  frames.push_back(frames.front().clone());
  frames.push_back(cv::Mat(30, 50, CV_8UC4, cv::Scalar(10, 200, 30, 255)));
  for (int i = 0; i < 3; ++i) frames.push_back(colour_frame(i, {50, 30}, Alpha::transparent));

  for (int colors : {256, 16}) {
    SCOPED_TRACE(colors);
    const fs::path written = folder / "written.gif";
    {
      GifAnimationWriter writer(written, {50, 30});
      for (const cv::Mat& bgra : frames) {
        PaletteFrame frame = palette_frame(bgra, colors);
        writer.add(frame, 7);
      }
      writer.finish();
    }

    GifFrameCache cache;
    const GifFrameCache::Key key{0.5, colors};
    for (std::size_t i = 0; i < frames.size(); ++i) {
      PaletteFrame frame = palette_frame(frames[i], colors);
      cache.store(key, i, std::make_shared<const EncodedGifFrame>(compress_gif_frame(frame)));
    }
    std::uint64_t summed = *cache.overhead_bytes(key);
    const fs::path assembled = folder / "assembled.gif";
    GifFileAssembler file(assembled, {50, 30});
    for (std::size_t i = 0; i < frames.size(); ++i) {
      summed += *cache.record_bytes(key, i);
      // What the cache holds is what a fresh quantisation compresses to.
      PaletteFrame fresh = palette_frame(frames[i], colors);
      EXPECT_EQ(cache.frame(key, i)->data, compress_gif_frame(fresh).data) << i;
      file.add(*cache.frame(key, i), 7);
    }
    file.finish();

    EXPECT_EQ(testing::read_file(assembled), testing::read_file(written));
    EXPECT_EQ(summed, fs::file_size(written));
    EXPECT_EQ(file.bytes_written(), fs::file_size(written));
  }
}

// Beyond its budget the cache drops the frames of the key used longest ago
// but keeps every size.
TEST_F(GifFitMeasure, CacheOverItsBudgetKeepsSizesAndDropsTheOldestKeysFrames) {
  const cv::Mat bgra = colour_frame(0, {40, 40});
  PaletteFrame palette = palette_frame(bgra, 256);
  const auto frame = std::make_shared<const EncodedGifFrame>(compress_gif_frame(palette));
  const std::size_t one = frame->data.size() + 3 * frame->palette.size();
  GifFrameCache cache(2 * one);
  const GifFrameCache::Key old_key{1.0, 256}, new_key{0.9, 256};
  cache.store(old_key, 0, frame);
  cache.store(old_key, 1, frame);
  cache.store(new_key, 0, frame);
  EXPECT_EQ(cache.frame(old_key, 0), nullptr);
  EXPECT_NE(cache.frame(new_key, 0), nullptr);
  EXPECT_EQ(cache.record_bytes(old_key, 1), cache.record_bytes(new_key, 0));
  EXPECT_LE(cache.bytes_kept(), 2 * one);
}

struct SearchCase {
  const char* name;
  int frames;
  Alpha alpha;
  double limit_mb;
  std::optional<int> frame_limit;
  std::optional<int> max_width;
  std::optional<int> colors;
  int alpha_threshold;
};

// Plans of each strategy, steps that fit at once, after dropped attempts,
// or never (the last file stays with a warning).
TEST_F(GifFitMeasure, KeepsThePlainSearchsFileAndLogLines) {
  const SearchCase cases[] = {
      {"alternate, opaque", 16, Alpha::opaque, 0.02, 350, 48, std::nullopt, 0},
      {"resolution only, transparent", 8, Alpha::transparent, 0.012, 500, std::nullopt, std::nullopt, 100},
      {"frame only, colour override", 20, Alpha::opaque, 0.012, std::nullopt, 40, 32, 0},
      {"limit never met", 4, Alpha::transparent, 0.0005, 500, std::nullopt, std::nullopt, 0},
      {"fits at once", 6, Alpha::opaque, 5.0, 350, 48, std::nullopt, 0},
      {"many frames, steps rejected on part of their frames", 40, Alpha::opaque, 0.03, 500, std::nullopt, std::nullopt, 0},
  };
  int attempts_seen = 0;
  int partly_measured_steps = 0;
  for (bool changes_only : {false, true}) {
    for (const SearchCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (changes_only ? ", changes only" : ", whole frames"));
      settings.gif_changes_only = changes_only;
      write_frames(c.frames, {64, 48}, c.alpha);
      site_mode(c.limit_mb, c.frame_limit);
      settings.limits.max_width = c.max_width;
      settings.step_override = c.colors;
      settings.gif_alpha_threshold = c.alpha_threshold;
      std::vector<fs::path> files(paths.begin(), paths.end());
      const AnimationFrameSource frames(files, {64, 48});
      std::int64_t total = 0;
      for (const auto& p : files) total += static_cast<std::int64_t>(fs::file_size(p));

      std::vector<std::string> kept;
      std::vector<std::vector<std::string>> lines;
      std::vector<FitResult> results;
      for (bool plain : {true, false}) {
        const std::size_t before = reporter.log_lines().size();
        AnimationFitJob job = fit_job(frames, folder / (plain ? "plain.gif" : "measured.gif"), total);
        job.plain_search = plain;
        results.push_back(_generate_gif_animation(job));
        kept.push_back(testing::read_file(job.output_path));
        const auto all = reporter.log_lines();
        lines.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
      }
      ASSERT_FALSE(kept[0].empty());
      const auto keys = reporter.log_keys();
      attempts_seen += static_cast<int>(std::count(keys.begin(), keys.end(), "log.gif_compression_colors"));
      EXPECT_EQ(kept[1], kept[0]);
      EXPECT_EQ(lines[1], lines[0]);
      for (const AnimationStep& step : results[1].steps)
        partly_measured_steps += step.evidence == StepEvidence::measured && !step.size_exact;
      EXPECT_EQ(results[1].size_bytes, results[0].size_bytes);
      EXPECT_EQ(results[1].fitted.has_value(), results[0].fitted.has_value());
      if (results[0].fitted && results[1].fitted) {
        EXPECT_EQ(results[1].fitted->frame_count, results[0].fitted->frame_count);
        EXPECT_EQ(results[1].fitted->colors, results[0].fitted->colors);
      }
    }
  }
  // The cases drop many steps before one fits, some on the exact sizes of
  // part of their frames.
  EXPECT_GT(attempts_seen, 40);
  EXPECT_GT(partly_measured_steps, 0);
}

// A step is rejected only on exact sizes: a limit at its exact size keeps
// it, one byte less drops it, and half of it drops it on part of its frames,
// whose exact sum already passes the limit and stays below the whole file.
TEST_F(GifFitMeasure, AStepIsRejectedOnlyOnExactSizes) {
  write_frames(48, {64, 48});
  std::vector<fs::path> files(paths.begin(), paths.end());
  const AnimationFrameSource frames(files, {64, 48});
  std::int64_t total = 0;
  for (const auto& p : files) total += static_cast<std::int64_t>(fs::file_size(p));
  settings.step_override = 256;
  const auto fit = [&](double limit_bytes) {
    site_mode(limit_bytes / (1024.0 * 1024.0), 500);
    return _generate_gif_animation(fit_job(frames, out, total));
  };
  // Without a real limit the first step, all 48 frames at full size, fits.
  const FitResult roomy = fit(1e9);
  ASSERT_TRUE(roomy.fitted && roomy.size_bytes);
  ASSERT_EQ(roomy.fitted->frame_count, 48);
  ASSERT_EQ(roomy.steps.front().scale_percent, 100);
  const std::int64_t exact = *roomy.size_bytes;
  const std::string first_file = testing::read_file(out);

  const FitResult at_size = fit(static_cast<double>(exact));
  ASSERT_TRUE(at_size.fitted);
  EXPECT_EQ(at_size.steps.size(), 1u);
  EXPECT_EQ(at_size.steps.front().evidence, StepEvidence::saved);
  EXPECT_EQ(testing::read_file(out), first_file);

  const FitResult one_under = fit(static_cast<double>(exact - 1));
  EXPECT_EQ(one_under.steps.front().evidence, StepEvidence::measured);
  EXPECT_TRUE(one_under.steps.front().size_bytes > exact - 1);

  const FitResult half = fit(static_cast<double>(exact) / 2);
  EXPECT_EQ(half.steps.front().evidence, StepEvidence::measured);
  EXPECT_FALSE(half.steps.front().size_exact);
  EXPECT_GT(*half.steps.front().size_bytes, exact / 2);
  EXPECT_LT(*half.steps.front().size_bytes, exact);
}

// Clips where a minority of frames are nearly empty (black, flat, repeated)
// among noisy ones, the shapes that fool any estimate from a few frames:
// under a falling limit the plain search keeps one step after another, and
// at 0.1 % above each kept step's exact size both searches keep the same
// file with the same lines.
TEST_F(GifFitMeasure, KeepsThePlainSearchsFileAtTightLimitsOnSkewedClips) {
  struct Clip {
    const char* name;
    std::function<int(int)> kind;  // per frame: 0 noise, 1 black, 2 flat grey, 3 the frame before
  };
  const int count = 24;
  const Clip clips[] = {
      {"every sixth black", [](int i) { return i % 6 == 3 ? 1 : 0; }},
      {"cut to black at the end", [](int i) { return i >= count - 3 ? 1 : 0; }},
      {"every other frame repeated", [](int i) { return i % 2 == 1 ? 3 : 0; }},
      {"hard cut to a still", [](int i) { return i >= count / 2 ? 2 : 0; }},
  };
  for (bool changes_only : {false, true}) {
    for (const Clip& clip : clips) {
      SCOPED_TRACE(std::string(clip.name) + (changes_only ? ", changes only" : ", whole frames"));
      settings.gif_changes_only = changes_only;
      paths.clear();
      cv::RNG rng(7);
      cv::Mat previous;
      for (int i = 0; i < count; ++i) {
        cv::Mat frame(24, 32, CV_8UC3);
        switch (clip.kind(i)) {
          case 0: rng.fill(frame, cv::RNG::UNIFORM, 0, 256); break;
          case 1: frame.setTo(cv::Scalar::all(0)); break;
          case 2: frame.setTo(cv::Scalar::all(128)); break;
          default: frame = previous.clone(); break;
        }
        previous = frame;
        const auto path = folder / ("skewed_" + std::to_string(100000 + i).substr(1) + ".png");
        cv::imwrite(path.string(), frame);
        paths.push_back(path.string());
      }
      settings.frame_rate.extracted = count;
      std::vector<fs::path> files(paths.begin(), paths.end());
      const AnimationFrameSource frames(files, {32, 24});
      std::int64_t total = 0;
      for (const auto& p : files) total += static_cast<std::int64_t>(fs::file_size(p));
      const auto fit = [&](std::int64_t limit_bytes, bool plain, const fs::path& path) {
        site_mode(static_cast<double>(limit_bytes) / (1024.0 * 1024.0), 500);
        const std::size_t before = reporter.log_lines().size();
        AnimationFitJob job = fit_job(frames, path, total);
        job.plain_search = plain;
        const FitResult result = _generate_gif_animation(job);
        const auto all = reporter.log_lines();
        return std::pair(result, std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()));
      };
      std::int64_t limit = 1'000'000'000;
      for (int walk = 0; walk < 3; ++walk) {
        const FitResult kept = fit(limit, true, folder / "walk.gif").first;
        if (!kept.fitted) break;
        const std::int64_t tight = *kept.size_bytes + *kept.size_bytes / 1000;
        const auto [plain, plain_lines] = fit(tight, true, folder / "plain.gif");
        const auto [measured, measured_lines] = fit(tight, false, folder / "measured.gif");
        EXPECT_EQ(testing::read_file(folder / "measured.gif"), testing::read_file(folder / "plain.gif")) << walk;
        EXPECT_EQ(measured_lines, plain_lines) << walk;
        limit = *kept.size_bytes - 1;
      }
    }
  }
}

// A stop that arrives while an attempt is being measured ends it at the
// next frame: the frames past the workers' window are unreadable, so going
// on would end the search with an error instead of a stop.
TEST_F(GifFitMeasure, AStopWhileMeasuringEndsAtTheNextFrame) {
  write_frames(60, {80, 60});
  for (std::size_t i = 2 * pool.size() + 3; i < paths.size(); ++i) std::ofstream(paths[i]) << "not a picture";
  site_mode(0.001, 500);
  std::vector<fs::path> files(paths.begin(), paths.end());
  const AnimationFrameSource frames(files, {80, 60});
  reporter.on_log = [&](std::string_view key) {
    if (key == "log.gif_compression_colors") stop = true;
  };
  FitResult result;
  ASSERT_NO_THROW(result = _generate_gif_animation(fit_job(frames, out, 60 * 10000)));
  EXPECT_TRUE(result.aborted);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(reporter.log_keys().back(), "log.gif_compression_stopped");
}

}  // namespace
}  // namespace vistrel
