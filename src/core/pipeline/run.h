// One processing run over every input of the list, on the processing thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/records/input_metadata.h"
#include "core/records/process_result.h"

namespace vistrel {

struct RunContext;

struct InputOutcome {
  std::vector<std::filesystem::path> inputs;  // one path, or every image of a sequence
  ProcessResult result;
  std::filesystem::path output_folder;  // empty when the input left no folder
  std::optional<InputMetadata> metadata;
  bool stopped = false;  // a stop request cut the input short: its outputs are partial
};

// An input that made its output without some of its images (they could not
// be read): it succeeded, with a warning.
inline bool lost_images(const InputMetadata& record) { return record.images_skipped.value_or(0) > 0; }

struct RunSummary {
  int total = 0;
  int succeeded = 0;  // including those that succeeded with a warning
  int failed = 0;
  int warned = 0;     // succeeded, but lost images
  bool stopped = false;
  std::vector<InputOutcome> outcomes;
};

// Processes every input in order, counts the results, and ends with the
// result line and the completion dialog, or with the interruption box when a
// stop (or a stopped animation) ended the run. Its return is the run's end:
// the caller gives the user the start button back.
RunSummary process_all_videos(RunContext& context);

}  // namespace vistrel
