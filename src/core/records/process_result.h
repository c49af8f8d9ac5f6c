// The outcome of one input of a run.
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

enum class ProcessStatus {
  success,
  failed,
  animation_aborted,  // a stop request ended the input's animation; the run ends
};

inline constexpr ProcessStatus PROCESS_RESULT_SUCCESS = ProcessStatus::success;
inline constexpr ProcessStatus PROCESS_RESULT_FAILED = ProcessStatus::failed;
inline constexpr ProcessStatus PROCESS_RESULT_ANIMATION_ABORTED = ProcessStatus::animation_aborted;

// "success", "failed", "animation_aborted", as summaries name them.
inline std::string_view process_status_name(ProcessStatus status) {
  switch (status) {
    case ProcessStatus::success: return "success";
    case ProcessStatus::animation_aborted: return "animation_aborted";
    case ProcessStatus::failed: break;
  }
  return "failed";
}

struct ProcessResult {
  ProcessStatus status = ProcessStatus::failed;  // an input that says nothing counts as failed
  std::string summary;                           // short description, not shown to the user
};

inline ProcessResult _process_success(std::string summary = {}) { return {PROCESS_RESULT_SUCCESS, std::move(summary)}; }
inline ProcessResult _process_failure(std::string summary = {}) { return {PROCESS_RESULT_FAILED, std::move(summary)}; }
inline ProcessResult _process_aborted() { return {PROCESS_RESULT_ANIMATION_ABORTED, {}}; }

}  // namespace vistrel
