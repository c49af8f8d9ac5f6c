// The outcome of one input of a run.
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

inline constexpr std::string_view PROCESS_RESULT_SUCCESS = "success";
inline constexpr std::string_view PROCESS_RESULT_FAILED = "failed";
// A stop request ended the input's animation; the run ends.
inline constexpr std::string_view PROCESS_RESULT_ANIMATION_ABORTED = "animation_aborted";

struct ProcessResult {
  std::string status;
  std::string summary;  // short description, not shown to the user
};

inline ProcessResult _process_success(std::string summary = {}) {
  return {std::string(PROCESS_RESULT_SUCCESS), std::move(summary)};
}
inline ProcessResult _process_failure(std::string summary = {}) {
  return {std::string(PROCESS_RESULT_FAILED), std::move(summary)};
}
inline ProcessResult _process_aborted() { return {std::string(PROCESS_RESULT_ANIMATION_ABORTED), {}}; }

// An empty status counts as a failure.
inline ProcessResult _normalize_process_result(ProcessResult result) {
  if (result.status.empty()) result.status = std::string(PROCESS_RESULT_FAILED);
  return result;
}

}  // namespace vistrel
