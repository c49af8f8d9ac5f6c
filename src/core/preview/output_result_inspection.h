// What the processing thread prepares for the output result pane when an
// input's output is ready: the information line about the file and, when it
// is small enough, the file's bytes, so that the window decodes from memory
// and later changes to the file cannot disturb what it shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/animated_image_reader.h"
#include "core/records/input_metadata.h"
#include "core/text/tr.h"

namespace vistrel {

// Larger files are shown from the file itself.
inline constexpr std::uint64_t OUTPUT_RESULT_PREVIEW_MAX_BYTES = 67108864;  // 64 MiB
// Longer animations are not walked for their duration.
inline constexpr int OUTPUT_RESULT_DURATION_WALK_MAX_FRAMES = 1000;

struct OutputResultSummary {
  std::filesystem::path path;
  std::string text;  // the information line
};

struct PreparedOutputResult {
  OutputResultSummary summary;
  std::optional<std::vector<std::uint8_t>> preview_bytes;
};

// Seconds of playback: the frames' own durations summed when there are at
// most 1000 frames, else (or when they sum to 0) frame count / the
// metadata's animation_fps; nothing when neither is known.
std::optional<double> _read_animation_duration_seconds(const AnimatedImageReader& animation, int frame_count,
                                                       const InputMetadata* metadata);

// The whole file when it is at most 64 MiB and readable; nothing otherwise.
std::optional<std::vector<std::uint8_t>> _read_output_result_preview_bytes(const std::filesystem::path& path);

// The information line: name / format / size / WxH / frames and duration, or
// the stills count. A file that cannot be read as a picture gives only name
// and size. `bytes`, when given, is the file's content and is read instead
// of the file. For a still the count is `output_count`, else the metadata's
// `extracted`.
OutputResultSummary _inspect_output_result_file(const std::filesystem::path& path, const InputMetadata* metadata,
                                                std::optional<int> output_count, const Translator& translator,
                                                const std::vector<std::uint8_t>* bytes = nullptr);

// Everything show_output_result hands to the window; nothing when the path
// is empty or the file does not exist.
std::optional<PreparedOutputResult> prepare_output_result(const std::filesystem::path& path,
                                                          const InputMetadata* metadata,
                                                          std::optional<int> output_count,
                                                          const Translator& translator);

}  // namespace vistrel
