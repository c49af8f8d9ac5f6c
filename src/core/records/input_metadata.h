// The per-input metadata record that travels from extraction through
// animation fitting to the preview, and the frame-limit sources it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/input_range.h"
#include "core/records/output_format.h"
#include "core/records/site_limits.h"
#include "core/records/written_frame.h"

namespace vistrel {

struct LimitSource {
  enum class Kind { site, site_start_cap, soft };
  std::string label;
  int value = 0;
  Kind kind = Kind::soft;
};

// The settings of the attempt that produced the animation.
struct AnimationQuality {
  std::optional<int> colors;  // GIF
  std::optional<int> quality; // WebP
  double scale = 1.0;
  int frame_count = 0;
};

// How the size search of an animation judged one step of one attempt (one
// colour count or quality at one frame count and scale).
enum class StepEvidence {
  saved,     // written in full and read back
  measured,  // exact sizes: of all its frames, or of some that already pass the limit
  failed,    // its frames could not be prepared or saved
};

struct AnimationStep {
  int frame_count = 0;
  int scale_percent = 0;  // the effective scale, as the attempt line shows it
  int step = 0;           // colour count or quality
  StepEvidence evidence = StepEvidence::saved;
  std::optional<std::int64_t> size_bytes;  // exact when `size_exact`, else what the file is known to exceed
  bool size_exact = false;
};

// What extracting an input's frames found: the frame files written, and the
// counts and rate they came from.
struct ExtractionFacts {
  std::vector<std::string> paths;
  // The intermediate frames of an animation as this run wrote them.
  WrittenFrames written_frames;
  // The source's rate: for a video, that of the frames read by their own
  // times (the container's rate is only an estimate).
  std::optional<double> source_fps;
  // The rate of the frames taken, by their own times: the source's rate over
  // the step, or one frame per period when they were taken every N seconds.
  // Absent where the step alone tells it.
  std::optional<double> sampled_fps;
  std::optional<long long> total_frames;
  std::optional<long long> frame_interval;
  int extracted = 0;
  std::optional<long long> estimated;
  std::optional<double> duration;
  bool is_animation_output = false;
};

// The site's limits (SiteLimits) are those of the active site, when there is
// one; the extraction's facts come first, the rest is added as the input
// moves on.
struct InputMetadata : SiteLimits, ExtractionFacts {
  std::optional<int> frame_limit;
  std::optional<int> explicit_frame_limit;
  bool site_optimize_mode = false;
  bool pixiv_mode = false;
  std::optional<std::string> site_preset_key;
  std::optional<std::string> site_preset_label;
  std::optional<double> size_limit_mb;
  std::vector<LimitSource> limit_sources;
  std::vector<std::string> binding_limit_labels;
  OutputFormat output_format = OutputFormat::jpg;

  // Set after the record was made.
  bool reached_limit = false;
  bool inline_duplicate_checked = false;
  int inline_duplicate_removed = 0;
  std::optional<std::string> animation_path;
  bool animation_aborted = false;
  std::optional<std::string> animation_error;
  std::optional<int> animation_fps_override;
  std::optional<double> animation_fps;
  std::optional<int> animation_frame_count;
  std::optional<double> animation_frame_duration_ms;  // the mean, where the frames' times differ
  std::optional<double> animation_duration_seconds;   // what the frames' display times add up to
  // The clip's length that the animation keeps, when the user asked for it
  // and the input has one.
  std::optional<double> kept_clip_seconds;
  std::optional<AnimationQuality> animation_quality;
  std::vector<AnimationStep> animation_steps;  // how the search judged each step it tried
  std::optional<std::int64_t> frames_total_size_bytes;
  std::optional<std::int64_t> animation_size_bytes;
  std::optional<double> animation_size_mb;

  // Frames successfully read from the source; reported by the command-line
  // summary.
  std::optional<long long> frames_read;
  // Images of a sequence that could not be read (gone, cut short) and were
  // left out: such an input made its animation but is no plain success.
  std::optional<int> images_skipped;
  // A frame file could not be written (disk full, permissions): the input did
  // not get all its frames and must not count as a success.
  bool write_errors = false;
  // The part of the input the run took, when the user set a range; the
  // counts, rate and duration above are then those of that part.
  std::optional<RangeUsed> range;

  // Keeps `extracted` equal to the number of paths.
  void set_paths(std::vector<std::string> new_paths) {
    paths = std::move(new_paths);
    extracted = static_cast<int>(paths.size());
  }
};

} // namespace vistrel
