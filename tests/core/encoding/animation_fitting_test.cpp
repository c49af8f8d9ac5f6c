// The search's decisions, driven by an encoder whose output sizes are
// scripted: which file stays, what comes back and what is said.
#include "core/encoding/animation_fitting.h"

#include <gtest/gtest.h>

#include <fstream>

#include "animation_fixture.h"
#include "core/encoding/gif_animation.h"
#include "core/dispatch/reporter.h"
#include "support/animation_files.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// One scripted save: the size of the complete file, or how it fails.
struct Save {
  enum class Kind { file, corrupt, save_error, quantize_error } kind = Kind::file;
  std::size_t size_bytes = 0;
};
Save file(std::size_t size) { return {Save::Kind::file, size}; }
Save corrupt() { return {Save::Kind::corrupt, 50}; }
Save save_error() { return {Save::Kind::save_error, 0}; }
Save quantize_error() { return {Save::Kind::quantize_error, 0}; }

// A valid one-frame GIF whose comment pads it to `size` bytes (at least ~40);
// `tag` makes files of equal size tell apart.
std::vector<std::uint8_t> gif_of_size(std::size_t size, std::uint8_t tag) {
  std::vector<std::uint8_t> bytes = testing::write_gif({.width = 1, .height = 1, .global_map = {{tag, 0, 0}, {0, 0, 0}},
                                                        .frames = {{.pixels = {0}}}});
  bytes.pop_back();  // trailer
  // Comment extension: introducer, sub-blocks (a length byte and 1..255 bytes), terminator, then the trailer.
  std::size_t left = size > bytes.size() + 4 ? size - bytes.size() - 4 : 0;
  bytes.insert(bytes.end(), {0x21, 0xFE});
  while (left >= 2) {
    std::size_t n = std::min<std::size_t>(255, left - 1);
    if (left - (n + 1) == 1) --n;  // never leave a single byte, which no sub-block can take
    bytes.push_back(static_cast<std::uint8_t>(n));
    bytes.insert(bytes.end(), n, tag);
    left -= n + 1;
  }
  bytes.push_back(0);
  bytes.push_back(0x3B);
  return bytes;
}

class ScriptedEncoder : public AnimationEncoder {
 public:
  ScriptedEncoder(std::vector<Save> saves, std::vector<int> steps) : saves_(std::move(saves)), steps_(std::move(steps)) {}

  const AnimationFormat& format() const override { return gif_format(); }
  std::vector<int> choose_steps(Reporter&, const AnimationSettings&) override { return steps_; }

  EncodeOutcome encode(const AttemptFrames& frames, int step, const std::vector<int>&, const fs::path& path,
                       std::optional<std::int64_t> abandon_above) override {
    calls.push_back({frames.count(), step, abandon_above});
    if (on_encode) on_encode();
    // A repeated save (written again in full) gets the script of the save it repeats.
    const std::size_t index = repeat_of ? *repeat_of : next_++;
    const Save save = saves_.at(index);
    if (save.kind == Save::Kind::save_error) return {EncodeStatus::save_failed, "No space left on device"};
    if (save.kind == Save::Kind::quantize_error) return {EncodeStatus::prepare_failed, "out of memory"};
    std::vector<std::uint8_t> bytes = save.kind == Save::Kind::corrupt
                                          ? std::vector<std::uint8_t>(save.size_bytes, 0x55)
                                          : gif_of_size(save.size_bytes, static_cast<std::uint8_t>(index + 1));
    EncodeOutcome outcome;
    if (abandon_above && bytes.size() > static_cast<std::size_t>(*abandon_above)) {
      bytes.resize(static_cast<std::size_t>(*abandon_above) + 1);  // what was written when it passed the limit
      outcome.status = EncodeStatus::abandoned_oversized;
      abandoned.push_back(index);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return outcome;
  }

  struct Call {
    std::size_t frame_count;
    int step;
    std::optional<std::int64_t> abandon_above;
  };
  std::vector<Call> calls;
  std::vector<std::size_t> abandoned;
  std::function<void()> on_encode;
  std::optional<std::size_t> repeat_of;

 private:
  std::vector<Save> saves_;
  std::vector<int> steps_;
  std::size_t next_ = 0;
};

constexpr std::int64_t LIMIT = 10 * 1024;  // 0.009765625 MB

struct AnimationFitting : testing::AnimationFixture {
  fs::path out = folder / "animation.gif";
  FitResult result;

  AnimationFitting() {
    // Site mode, Pixiv-like: a frame limit and no caps, so every attempt keeps
    // all 20 frames; 2 MB of frames against 10 KB gives the scales 0.2 and 0.3.
    site_mode(static_cast<double>(LIMIT) / (1024 * 1024), 500);
  }

  void fit(ScriptedEncoder& encoder) {
    std::vector<fs::path> files(20, folder / "frame.png");
    const AnimationFrameSource frames(files, {640, 480});
    result = fit_animation(fit_job(frames, out, 2 * 1024 * 1024), encoder);
  }
};

TEST_F(AnimationFitting, StopsAtTheFirstVerifiedFileWithinTheLimit) {
  ScriptedEncoder encoder({file(LIMIT + 5000), file(LIMIT + 1), file(LIMIT)}, {256, 192});
  fit(encoder);

  ASSERT_EQ(encoder.calls.size(), 3u);  // (0.3, 256), (0.3, 192), (0.2, 256)
  EXPECT_EQ(encoder.calls[2].step, 256);
  EXPECT_EQ(fs::file_size(out), static_cast<std::uintmax_t>(LIMIT));
  ASSERT_TRUE(result.fitted);
  EXPECT_EQ(result.fitted->colors, 256);
  EXPECT_EQ(result.fitted->scale, 0.2);
  EXPECT_EQ(result.fitted->frame_count, 20);
  EXPECT_EQ(result.size_bytes, LIMIT);
  EXPECT_FALSE(result.aborted);
  EXPECT_FALSE(reporter.logged("log.gif_exceeded_site_limit"));
  const auto keys = reporter.log_keys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "log.gif_compression_colors"), 3);
  EXPECT_EQ(keys.back(), "log.gif_compression_success");
  EXPECT_FALSE(fs::exists(fs::path(out).concat(".part")));
  // The status line follows the steps, in the words of their attempt lines.
  std::vector<std::string> statuses;
  for (const auto& event : reporter.of_kind(testing::ReportEvent::Kind::status)) statuses.push_back(event.text);
  EXPECT_EQ(statuses, (std::vector<std::string>{"GIF compression: 20 frame(s) / 30% resolution / 256 colors.",
                                                "GIF compression: 20 frame(s) / 30% resolution / 192 colors.",
                                                "GIF compression: 20 frame(s) / 20% resolution / 256 colors."}));
}

TEST_F(AnimationFitting, WhenNothingFitsTheLastVerifiedFileStaysWithAWarning) {
  ScriptedEncoder encoder({file(LIMIT * 3), file(LIMIT * 2), file(LIMIT * 2 + 7), file(LIMIT + 100)}, {256, 192});
  fit(encoder);

  ASSERT_EQ(encoder.calls.size(), 4u);
  // Every save but the plan's last may be dropped once it passes the limit.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(encoder.calls[i].abandon_above, LIMIT) << i;
  EXPECT_EQ(encoder.calls[3].abandon_above, std::nullopt);
  EXPECT_EQ(encoder.abandoned, (std::vector<std::size_t>{0, 1, 2}));

  EXPECT_EQ(fs::file_size(out), static_cast<std::uintmax_t>(LIMIT + 100));
  EXPECT_EQ(result.size_bytes, LIMIT + 100);
  EXPECT_FALSE(result.fitted);
  EXPECT_TRUE(reporter.logged("log.gif_exceeded_site_limit"));
  EXPECT_FALSE(reporter.logged("log.gif_compression_success"));
}

// The last step cannot be quantised: a plain search would keep the save
// before it, which was dropped unfinished, so it is written again in full.
TEST_F(AnimationFitting, ADroppedSaveThatWouldBeKeptIsWrittenAgainInFull) {
  ScriptedEncoder encoder({file(LIMIT * 3), file(LIMIT * 2), file(LIMIT * 2 + 7), quantize_error()}, {256, 192});
  encoder.on_encode = [&] {
    if (encoder.calls.size() == 5) encoder.repeat_of = 2;
  };
  fit(encoder);

  ASSERT_EQ(encoder.calls.size(), 5u);
  EXPECT_EQ(encoder.calls[4].step, 256);  // the third save: (0.2, 256)
  EXPECT_EQ(encoder.calls[4].abandon_above, std::nullopt);
  EXPECT_EQ(testing::read_file(out), std::string(reinterpret_cast<const char*>(gif_of_size(LIMIT * 2 + 7, 3).data()),
                                                 LIMIT * 2 + 7));
  EXPECT_EQ(result.size_bytes, LIMIT * 2 + 7);
  EXPECT_TRUE(reporter.logged("log.gif_quantize_failed"));
  EXPECT_TRUE(reporter.logged("log.gif_exceeded_site_limit"));
}

TEST_F(AnimationFitting, AFileThatFailsVerificationIsDeletedAndForgotten) {
  // An oversized verified file, then a corrupt last save: nothing remains.
  ScriptedEncoder encoder({file(LIMIT * 2), corrupt()}, {256});
  fit(encoder);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(result.size_bytes);
  EXPECT_FALSE(result.fitted);
  EXPECT_TRUE(reporter.logged("log.animation_verify_failed"));
  EXPECT_TRUE(reporter.logged("log.gif_verify_failed_retry"));
  EXPECT_FALSE(reporter.logged("log.gif_exceeded_site_limit"));  // no file left to keep

  // A corrupt save followed by one that fits: the search goes on and succeeds.
  ScriptedEncoder retry({corrupt(), file(LIMIT / 2)}, {256});
  fit(retry);
  EXPECT_EQ(result.size_bytes, LIMIT / 2);
  EXPECT_TRUE(result.fitted);
}

TEST_F(AnimationFitting, AStopBetweenStepsOrAttemptsDeletesTheFileAndMarksTheAbort) {
  struct Case {
    std::vector<int> steps;
    const char* message;
  };
  for (const Case& c : {Case{{256}, "log.gif_generation_stopped"}, Case{{256, 192}, "log.gif_compression_stopped"}}) {
    SCOPED_TRACE(c.message);
    stop = false;
    ScriptedEncoder encoder({file(LIMIT * 2), file(LIMIT * 2), file(LIMIT * 2), file(LIMIT * 2)}, c.steps);
    encoder.on_encode = [&] { stop = true; };
    fit(encoder);
    EXPECT_EQ(encoder.calls.size(), 1u);
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(fs::path(out).concat(".part")));
    EXPECT_EQ(reporter.log_keys().back(), c.message);
  }
}

TEST_F(AnimationFitting, WithoutALimitTheFirstVerifiedFileEndsTheSearchSilently) {
  settings.limits.site_optimize_mode = false;
  settings.limits.size_limit_mb.reset();
  ScriptedEncoder encoder({quantize_error(), file(5000)}, {256});
  fit(encoder);
  ASSERT_EQ(encoder.calls.size(), 2u);  // scales 1.0, then 0.97
  EXPECT_EQ(encoder.calls[0].abandon_above, std::nullopt);
  ASSERT_TRUE(result.fitted);
  EXPECT_EQ(result.fitted->scale, 0.97);
  EXPECT_EQ(reporter.log_keys(), (std::vector<std::string>{"log.gif_quantize_failed", "log.gif_compression_success"}));
}

// A save that fails for any reason but its size (here a full disk) ends the
// search: no smaller attempt is tried, since one that happened to fit the
// space left would be reported as fitting the limit, and no earlier step's
// save is written again in its place.
TEST_F(AnimationFitting, AFailedSaveEndsTheSearchAndLeavesNoFile) {
  struct Case {
    const char* name;
    std::vector<Save> saves;
    std::size_t calls;
  };
  const Case cases[] = {
      {"first save", {save_error(), file(LIMIT / 2)}, 1},
      // Saves dropped for their size are not written again after it.
      {"after saves too large", {file(LIMIT * 3), file(LIMIT * 3), file(LIMIT * 3), save_error()}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reporter.clear();
    ScriptedEncoder encoder(c.saves, {256, 192});
    fit(encoder);
    EXPECT_EQ(encoder.calls.size(), c.calls);
    EXPECT_EQ(result.save_error, "No space left on device");
    EXPECT_FALSE(result.fitted);
    EXPECT_FALSE(result.size_bytes);
    EXPECT_FALSE(result.aborted);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(fs::path(out).concat(".part")));
    EXPECT_EQ(reporter.log_keys().back(), "log.gif_save_failed");
    EXPECT_FALSE(reporter.logged("log.gif_exceeded_site_limit"));
  }
}

}  // namespace
}  // namespace vistrel
