// The search shared by the GIF and WebP writers: plan the attempts, encode
// each with every colour or quality step of the format until a verified file
// fits the size limit, and say which attempt was kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/animation_frame_source.h"
#include "core/encoding/animation_planner.h"
#include "core/encoding/animation_timing.h"
#include "core/records/input_metadata.h"

namespace vistrel {

class Reporter;
class ThreadPool;

// How one animation is to be encoded, as the run decided it.
struct AnimationSettings {
  AnimationLimits limits;
  FrameRateBasis frame_rate;
  std::optional<int> step_override;  // the user's GIF colour count or WebP quality
  int gif_alpha_threshold = 0;       // 0..254
  // GIF frames after the first draw only the pixels that changed visibly;
  // off, every frame is drawn whole.
  bool gif_changes_only = true;
};

// One search: the frames, the file to write, and where it reports, works and
// learns of a stop.
struct AnimationFitJob {
  const AnimationFrameSource& frames;
  std::filesystem::path output_path;
  std::int64_t total_frame_bytes = 0;  // of the frame files, for the size estimates
  const AnimationSettings& settings;
  Reporter& reporter;
  ThreadPool& pool;
  const std::atomic<bool>& stop;
  // Encode every step of every attempt in full, as the search did before
  // encoders could tell sizes; kept so benchmarks can check that both keep
  // the same file.
  bool plain_search = false;

  bool stopping() const { return stop.load(std::memory_order_relaxed); }
};

// The attempt whose file was kept because it fits (without a limit, the
// first verified file).
struct FittedAttempt {
  std::optional<int> colors;   // GIF
  std::optional<int> quality;  // WebP
  double scale = 1.0;
  int frame_count = 0;
  double fps = 0.0;
  // Each frame's display time; the mean of them where they differ (a kept
  // clip length spread over the frames).
  double frame_duration_ms = 0;
  double duration_seconds = 0;  // what the frames' display times add up to
};

struct FitResult {
  std::optional<FittedAttempt> fitted;     // absent when no verified file fits
  std::optional<std::int64_t> size_bytes;  // of the verified file left at the output path
  bool aborted = false;                    // a stop request ended the search; no file is left
  // A save failed for a reason other than its size (a full disk, a refused
  // write): the search ended there and no file is left at the output path.
  std::optional<std::string> save_error;
  std::vector<AnimationStep> steps;  // every step tried, in the order of the attempt lines
};

struct LogText {
  std::string_view key;
  std::string_view japanese;
};

// What a format's search says and stores; the step is a colour count (GIF)
// or a quality (WebP), named `step_name` in the messages.
struct AnimationFormat {
  const EstimateProfile& estimate;
  std::string_view step_name;  // "colors", "quality"
  LogText generation_stopped;
  LogText compression_stopped;
  LogText attempt;             // {count}, {scale}, {<step>}
  LogText prepare_failed;      // {<step>}, {error}; empty key when the format has no preparation
  LogText save_failed;         // {<step>}, {error}
  LogText verify_failed_retry;
  LogText success;             // {size}, {scale}, {<step>}
  LogText exceeded_site_limit;
};

enum class EncodeStatus {
  written,            // a complete file
  abandoned_oversized,  // stopped once the output passed the given size: the file is incomplete
  prepare_failed,     // the frames could not be prepared (GIF quantisation)
  save_failed,
  stopped,            // a stop request arrived mid-save: the file is incomplete
};

struct EncodeOutcome {
  EncodeStatus status = EncodeStatus::written;
  std::string error;
  std::int64_t size_bytes = 0;  // of the whole file, from `measure`
};

class AnimationEncoder {
 public:
  virtual ~AnimationEncoder() = default;
  virtual const AnimationFormat& format() const = 0;
  // The steps every attempt tries, in order; announced in the log here.
  virtual std::vector<int> choose_steps(Reporter& reporter, const AnimationSettings& settings) = 0;
  // The unit the format's display times are counted in.
  virtual DelayUnit delay_unit() const { return DelayUnit::milliseconds; }
  // Encodes the attempt's frames with one step into `path`, each frame
  // shown for its delay (one per position, in `delay_unit`). With
  // `abandon_above_bytes` the encoder may stop as soon as its output is
  // larger, since such a file cannot fit. Exceptions other than the
  // outcomes above mean the frames themselves failed and end the search.
  virtual EncodeOutcome encode(const AttemptFrames& frames, int step, const std::vector<int>& delays,
                               const std::filesystem::path& path, std::optional<std::int64_t> abandon_above_bytes) = 0;

  // An encoder whose frames are compressed independently of each other can
  // tell the exact size of an attempt's file without writing it.
  virtual bool measures_sizes() const { return false; }
  // Whether one save reads each frame of the attempt more than once.
  virtual bool reads_frames_twice() const { return false; }
  // The size the file of `encode` would have, as `written` with
  // `size_bytes`, or `abandoned_oversized` once it is known to be larger
  // than `abandon_above_bytes`; failures and stops as `encode` reports
  // them for the same frames, including that a failing frame counts only
  // when the frames before it stayed within the limit. `priority` has one
  // value per position: frames of higher priority are compressed first,
  // which changes how much work a step takes, never its outcome. A step
  // is rejected only on exact sizes: `abandoned_oversized` comes with the
  // exact size of the frames compressed so far, which already passes the
  // limit and is a lower bound of the whole file.
  virtual EncodeOutcome measure(const AttemptFrames& frames, int step, std::optional<std::int64_t> abandon_above_bytes,
                                const std::vector<int>& priority);
};

// Runs the whole search for one output file.
//
// With an encoder that measures sizes, each step of each attempt is first
// measured, with the same messages, and only a step whose file the search
// keeps or leaves behind is written.
//
// The file kept is the one a plain search would keep: the first verified
// file that fits, else the last verified one. Saves are written beside the
// output and moved over it only when complete. A save that fails ends the
// search as a failure: a smaller attempt would mostly fail the same way on
// a full disk, and one that happened to fit in the space left would be
// reported as fitting the limit when it was the disk that decided. A save that has grown past the limit is dropped
// unfinished unless it is the last of the plan; should it still be the
// file to keep when the search ends (every later save failed), it is
// written again in full, which gives the same bytes.
FitResult fit_animation(const AnimationFitJob& job, AnimationEncoder& encoder);

// Opens the written file with our reader and decodes its first frame; logs
// `log.animation_verify_failed` and answers false when that fails.
bool _verify_animation_file(Reporter& reporter, const std::filesystem::path& path, std::string_view format_label);
// Deletes the file when it exists, ignoring errors.
void _remove_failed_animation_file(const std::filesystem::path& path);

}  // namespace vistrel
