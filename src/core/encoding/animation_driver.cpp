#include "core/encoding/animation_driver.h"

#include <filesystem>

#include "core/dispatch/reporter.h"
#include "core/pipeline/run_context.h"
#include "core/platform/paths.h"

namespace fs = std::filesystem;

namespace vistrel {

void generate_animation(RunContext& context, InputMetadata& record, const std::string& base_name) {
  if (!record.is_animation_output) return;
  Reporter& reporter = context.reporter;
  if (record.paths.empty()) {
    reporter.log_message("log.animation_no_frames_available", "警告: アニメーション生成に使用できるフレームがありません。");
    return;
  }
  const std::string format = record.output_format.empty() ? context.settings.output_format : record.output_format;
  record.animation_path = path_text(context.final_output_path / path_from_text(base_name + "." + format));
  record.animation_aborted = false;
  // The GIF and WebP writers are not part of this build yet: the input keeps
  // its intermediate frames and reports the failure.
  record.animation_error = "GIF/WebP writing is not available in this build";
  reporter.log_message("log.animation_generation_failed", "エラー: アニメーション生成に失敗しました - {error}",
                       {{"error", *record.animation_error}});
}

int _cleanup_animation_frames(RunContext& context, InputMetadata& record, bool suppress_log) {
  int removed = 0;
  for (const auto& path : record.paths) {
    std::error_code ec;
    if (fs::remove(path_from_text(path), ec) && !ec) ++removed;
  }
  record.set_paths({});
  context.extracted_images.clear();
  if (removed > 0 && !suppress_log)
    context.reporter.log_message("log.removed_temp_frames", "連番静止画 {count}枚を削除しました。", {{"count", removed}});
  return removed;
}

}  // namespace vistrel
