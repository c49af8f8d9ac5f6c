// Turning an input's intermediate PNG frames into its one animation file.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/encoding/animation_fitting.h"
#include "core/records/output_format.h"
#include "core/records/written_frame.h"

namespace vistrel {

class Reporter;
class ThreadPool;

struct AnimationJob {
  const std::vector<std::string>& frame_paths;  // the intermediate frames, in order
  std::filesystem::path output_path;
  OutputFormat format = OutputFormat::gif;  // gif or webp
  AnimationSettings settings;
  Reporter& reporter;
  ThreadPool& pool;
  const std::atomic<bool>& stop;
  // The frame files as this run wrote them: one that still holds those
  // bytes is known to load without decoding it. None: every file is decoded.
  const WrittenFrames* written_frames = nullptr;
};

struct AnimationResult {
  std::optional<std::filesystem::path> path;  // set once frames exist to write; reset on a stop
  std::optional<std::int64_t> frames_total_size_bytes;
  std::optional<double> fps;                  // the rate for all frames, before any attempt
  std::optional<FittedAttempt> fitted;        // the attempt kept, with its own rate
  std::vector<AnimationStep> steps;           // every step the search tried
  std::optional<std::int64_t> size_bytes;     // of the file written
  std::optional<double> size_mb;
  bool aborted = false;                       // a stop request ended it; no file is left
  std::optional<std::string> error;           // what ended the writer when the frames failed
};

// One generation: every frame file is checked to load, then the format's
// writer searches for a file within the limits.
AnimationResult generate_animation(const AnimationJob& job);

// Deletes the frame files (ignoring any that cannot be deleted) and returns
// how many were deleted, logging the count unless `suppress_log`.
int _cleanup_animation_frames(Reporter& reporter, const std::vector<std::string>& frame_paths,
                              bool suppress_log = false);

}  // namespace vistrel
