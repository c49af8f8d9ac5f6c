/*
 * Hands the output folder to the reporter for the editing pause, and afterwards drops from the
 * record the frame files that are no longer on disk.
 */
#include "core/pipeline/intermediate_edit.h"

#include <filesystem>

#include "core/dispatch/reporter.h"
#include "core/pipeline/run_context.h"
#include "core/platform/paths.h"

namespace vistrel {

void prompt_intermediate_edit(RunContext& context, const InputMetadata&) {
  context.reporter.prompt_intermediate_edit(context.final_output_path);
}

std::vector<std::string> _validate_intermediate_frames(RunContext& context, InputMetadata& record) {
  if (record.paths.empty()) return {};
  std::vector<std::string> existing;
  long long missing = 0;
  for (const auto& path : record.paths) {
    // With an error code, exists returns false instead of throwing, so a path that cannot be
    // checked counts as missing.
    std::error_code ec;
    if (std::filesystem::exists(path_from_text(path), ec)) existing.push_back(path);
    else ++missing;
  }
  if (missing > 0)
    context.reporter.log_message("log.missing_intermediate_files",
                                 "警告: {count}件の中間ファイルが見つかりません。該当ファイルをスキップします。",
                                 {{"count", missing}});
  // Can leave the record without paths, when none of the files is left.
  record.set_paths(existing);
  return existing;
}

}  // namespace vistrel
