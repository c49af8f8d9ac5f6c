// The one extraction loop: any frame source (frame_source.h) read into
// numbered frame files. It decides the frame limit, the crop, the sampling
// step and the estimate, stops on the user's stop and at the limit, drops
// duplicates inline, hands the kept frames to the ordered writer, reports
// progress and builds the input's metadata record. The final-frame mode is a
// path of the same extractor over the source's last frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/pipeline/crop_choice.h"
#include "core/records/input_metadata.h"
#include "core/records/processing_settings.h"

namespace vistrel {

class FrameSource;
struct DuplicateContext;
struct RunContext;

// The sampling step from the interval typed by the user: frames, or seconds
// times the frame rate, truncated, at least 1. Nothing when the text is not a
// positive number (the caller warns and uses 1).
std::optional<long long> interval_step(std::string_view interval_text, IntervalUnit unit, double fps);

struct ExtractionParams {
  std::string base_name;   // names the frames when the option to use the input's name is on
  std::string input_name;  // names the input in duplicate-check warnings
  DuplicateContext* duplicates = nullptr;  // absent when duplicate removal is off
  CropChoice crop;
};

// Writes into the context's `final_output_path`. Returns the input's metadata
// record (possibly with no paths), or nothing when the input cannot be used
// (the source has said why). Errors the source does not report itself are
// passed on, after the frames of a source that keeps no partial output are deleted.
std::optional<InputMetadata> extract_frames(RunContext& context, FrameSource& source, const ExtractionParams& params);

}  // namespace vistrel
