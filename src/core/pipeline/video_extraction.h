// Reading one video and writing the chosen frames as numbered stills (or PNG
// intermediates of an animation), or only its final frame.
#pragma once

#include <optional>
#include <string>

#include "core/records/crop_info.h"
#include "core/records/processing_settings.h"
#include "core/records/input_metadata.h"

namespace vistrel {

struct RunContext;
struct DuplicateContext;

inline constexpr int MAX_CONSECUTIVE_READ_FAILURES = 10;
inline constexpr int MAX_FRAMES_READ = 1'000'000;
inline constexpr int FINAL_FRAME_POSITIONS = 30;
inline constexpr int PROGRESS_EVERY_FRAMES = 10;
inline constexpr int PROGRESS_LOG_EVERY_FRAMES = 1000;

// The sampling step from the interval typed by the user: frames, or seconds
// times the frame rate, truncated, at least 1. Nothing when the text is not a
// positive number (the caller warns and uses 1).
std::optional<long long> interval_step(std::string_view interval_text, IntervalUnit unit, double fps);

// Writes into the context's `final_output_path`. Returns the input's metadata
// record (possibly with no paths), or nothing when the video cannot be used.
// `duplicates` is absent when duplicate removal is off.
std::optional<InputMetadata> extract_frames_from_video(RunContext& context, const std::string& video_path,
                                                       const std::string& base_name, const CropInfo& crop = {},
                                                       DuplicateContext* duplicates = nullptr);

}  // namespace vistrel
