/*
 * Turns a record's frame files into one animation and settles how the run ends. finish_animation
 * calls generate_record_animation, which builds the job, runs the generator and copies the result
 * into the record; the record's fields then decide between aborted, success and failure. The frame
 * files are deleted on abort and on success but kept on failure, when they are the output the user
 * has left. run_intermediate_edit_pause is a separate step for letting the user edit the frames,
 * and tells its caller whether an animation can still be made.
 */
#include "core/pipeline/animation_outcome.h"

#include <filesystem>

#include "core/dispatch/reporter.h"
#include "core/encoding/animation_driver.h"
#include "core/encoding/still_encoding.h"
#include "core/pipeline/clip_length.h"
#include "core/pipeline/intermediate_edit.h"
#include "core/pipeline/run_context.h"
#include "core/platform/paths.h"
#include "core/sites/site_presets.h"
#include "core/text/strings.h"

namespace fs = std::filesystem;

namespace vistrel {

// A label that is absent and one that is empty both read as "Site", so messages do not begin with
// a blank name.
std::string site_label_of(const InputMetadata& record) {
  return record.site_preset_label && !record.site_preset_label->empty() ? *record.site_preset_label : "Site";
}

// The label is passed on as the optional it is, without the "Site" fallback of site_label_of.
AnimationLimits animation_limits_of(const InputMetadata& record) {
  return {.site_optimize_mode = record.site_optimize_mode,
          .site_label = record.site_preset_label,
          .size_limit_mb = record.animation_size_cap_mb(),
          .max_width = record.max_width,
          .max_height = record.max_height,
          .explicit_frame_limit = record.explicit_frame_limit};
}

// Gives false when the check after the prompt comes back empty, which means the animation is to be
// skipped. The check has to follow the prompt, because the user can move or delete frame files
// while it is open.
bool run_intermediate_edit_pause(RunContext& context, InputMetadata& record) {
  Reporter& reporter = context.reporter;
  reporter.set_status_message("status.waiting_edit", "中間ファイルの編集を待機しています...");
  reporter.log_message("log.waiting_intermediate_edit", "中間ファイルの編集待ち: 連番画像を調整後に続行してください。");
  prompt_intermediate_edit(context, record);
  if (!_validate_intermediate_frames(context, record).empty()) return true;
  reporter.log_message("log.intermediate_missing_skip", "警告: 中間ファイルが存在しないためアニメーション生成をスキップします。");
  return false;
}

namespace {

// The generation is the only writer of the record's animation fields: they
// take what it gave back.
void merge_animation_result(InputMetadata& record, const AnimationResult& result) {
  // A result without a path clears the field, so finish_animation cannot take a path from an
  // earlier run for a new file.
  record.animation_path = result.path ? std::optional(path_text(*result.path)) : std::nullopt;
  record.animation_aborted = result.aborted;
  record.animation_error = result.error;
  record.frames_total_size_bytes = result.frames_total_size_bytes;
  record.animation_fps = result.fps;
  record.animation_steps = result.steps;
  // Present only when the generator settled on concrete values. Its rate then replaces result.fps
  // written just above; without it, the quality, frame count and duration fields keep what they
  // held before.
  if (const auto& fitted = result.fitted) {
    record.animation_quality = AnimationQuality{fitted->colors, fitted->quality, fitted->scale, fitted->frame_count};
    record.animation_frame_count = fitted->frame_count;
    record.animation_fps = fitted->fps;
    record.animation_frame_duration_ms = fitted->frame_duration_ms;
    record.animation_duration_seconds = fitted->duration_seconds;
  }
  record.animation_size_bytes = result.size_bytes;
  record.animation_size_mb = result.size_mb;
}

// Deletes the record's frame files, which it then no longer lists.
int remove_frames(Reporter& reporter, InputMetadata& record) {
  // The files are deleted first because the record's list is what names them. The list is emptied
  // whatever the count, which callers use for their log lines.
  const int removed = _cleanup_animation_frames(reporter, record.paths, true);
  record.set_paths({});
  return removed;
}

// Only logs: an animation over the limit is still a success for finish_animation. Nothing is said
// outside site optimisation or when the record has no size limit. A size equal to the limit counts
// as within it.
void report_site_animation_size(RunContext& context, const InputMetadata& record) {
  if (!record.site_optimize_mode) return;
  const std::optional<double> limit = record.animation_size_cap_mb();
  if (!limit) return;
  Reporter& reporter = context.reporter;
  const std::string site = site_label_of(record);
  // Preset limits are whole megabytes and read as such; typed manual limits are reals ("10.0").
  const bool typed = record.site_preset_key == MANUAL_SITE_PRESET_KEY;
  // A preset limit of 10.0 is passed as the integer 10, while a preset of 9.5 would lose its
  // fraction that way and stays a real.
  const TextValue limit_value = !typed && *limit == static_cast<long long>(*limit)
                                    ? TextValue(static_cast<long long>(*limit))
                                    : TextValue(*limit);
  if (!record.animation_size_mb) {
    reporter.log_message("log.site_animation_missing_size",
                         "{site}: アニメーションサイズ情報を取得できませんでした（制限 {limit}MB）",
                         {{"site", site}, {"limit", limit_value}});
  } else if (*record.animation_size_mb <= *limit) {
    reporter.log_message("log.site_animation_within_limit", "{site}: アニメーションは制限内です {size:.2f}MB / {limit}MB",
                         {{"site", site}, {"size", *record.animation_size_mb}, {"limit", limit_value}});
  } else {
    reporter.log_message("log.site_animation_exceeded",
                         "警告: {site} のアニメーションサイズが制限 {limit}MB を超えています ({size:.2f}MB)",
                         {{"site", site}, {"size", *record.animation_size_mb}, {"limit", limit_value}});
  }
}

}  // namespace

// Does nothing for a record whose output is not an animation, leaving its animation fields as they
// were. Otherwise the rate override has to be on the record before the job is built, because the
// job takes it from there.
void generate_record_animation(RunContext& context, InputMetadata& record, const std::string& base_name) {
  if (!record.is_animation_output) return;
  const ProcessingSettings& settings = context.settings;
  const OutputFormat output_format = record.output_format;
  const std::string format(output_format_name(output_format));
  const std::optional<double> clip_seconds = clip_length_seconds(record, settings.fps_mode);
  // A kept length sets the rate: a custom one gives way.
  const bool keeps_length = settings.keep_clip_length && clip_seconds;
  // Asking to keep the length is not enough: if the clip length is unknown, keeps_length is false
  // and the custom rate from the settings still applies.
  record.animation_fps_override = keeps_length ? std::nullopt : settings.animation_fps_override(output_format);
  // The job holds a pointer to the record's written_frames, so the record must outlive it.
  // step_override carries the WebP quality for WebP and the GIF colour count for any other format.
  const AnimationJob job{
      .frame_paths = record.paths,
      .output_path = context.final_output_path / path_from_text(base_name + "." + format),
      .format = output_format,
      .settings = {.limits = animation_limits_of(record),
                   .frame_rate = {.source_fps = record.source_fps,
                                  .frame_interval = record.frame_interval,
                                  .sampled_fps = record.sampled_fps,
                                  .extracted = record.extracted,
                                  .fps_override = record.animation_fps_override,
                                  .clip_seconds = clip_seconds,
                                  .keep_clip_length = settings.keep_clip_length},
                   .step_override =
                       output_format == OutputFormat::webp ? settings.webp_quality : settings.gif_colors,
                   .gif_alpha_threshold = settings.gif_alpha_threshold,
                   .gif_changes_only = settings.gif_changes_only},
      .reporter = context.reporter,
      .pool = context.workers(),
      .stop = context.stop_requested,
      .written_frames = &record.written_frames};
  // Filled under the same condition that drops the rate override, so the record never carries both
  // a kept length and a custom rate.
  record.kept_clip_seconds = keeps_length ? clip_seconds : std::nullopt;
  merge_animation_result(record, generate_animation(job));
}

// Generates the animation and maps the outcome to a ProcessResult. The abort flag is tested first,
// so a stopped run is reported as aborted even if the generator also gave back a path.
ProcessResult finish_animation(RunContext& context, InputMetadata& record, const std::string& animation_base_name,
                               SiteSizeCheck site_size_check) {
  Reporter& reporter = context.reporter;
  generate_record_animation(context, record, animation_base_name);
  if (record.animation_aborted) {
    const int removed = remove_frames(reporter, record);
    reporter.log_message("log.animation_aborted", "停止要求によりアニメーション生成を中断しました。");
    if (removed > 0)
      reporter.log_message("log.removed_frames_on_abort", "停止処理のため連番静止画 {count}枚を削除しました。",
                           {{"count", removed}});
    return _process_aborted();
  }
  std::error_code ec;
  // A path alone is not proof of output, so the file must exist too. With the error_code overload
  // a failing lookup counts as missing and leads to the failure branch instead of throwing.
  if (record.animation_path && fs::exists(path_from_text(*record.animation_path), ec)) {
    // The frames go only now that the animation is known to exist; removing them earlier could
    // leave the user with nothing after a failure.
    const int removed = remove_frames(reporter, record);
    const std::string name = path_text(path_from_text(*record.animation_path).filename());
    if (record.animation_size_mb) {
      reporter.log_message("log.animation_output_complete_size", "完了: {name} ({size:.2f}MB) を出力しました。",
                           {{"name", name}, {"size", *record.animation_size_mb}});
    } else {
      reporter.log_message("log.animation_output_complete", "完了: {name} を出力しました。", {{"name", name}});
    }
    if (removed > 0)
      reporter.log_message("log.removed_temp_frames", "連番静止画 {count}枚を削除しました。", {{"count", removed}});
    if (site_size_check == SiteSizeCheck::report) report_site_animation_size(context, record);
    reporter.show_output_result(path_from_text(*record.animation_path), record, record.extracted);
    return _process_success("animation " + name);
  }
  // Separates a generator that reported an error from one that ended without an error and without
  // a file. Both end in the same failure result.
  if (record.animation_error) {
    reporter.log_message("log.animation_failed_stills_only", "警告: アニメーション生成に失敗したため静止画のみ出力しました。");
  } else {
    reporter.log_message("log.animation_file_missing", "警告: アニメーションファイルが生成されませんでした。");
  }
  // remove_frames has not run on this path, so record.paths still lists the frames and its size is
  // the number left in the folder.
  if (!record.paths.empty())
    reporter.log_message("log.animation_failed_frames_kept",
                         "アニメーション生成に失敗したため連番静止画 {count}枚を出力フォルダに残しました。",
                         {{"count", static_cast<long long>(record.paths.size())}});
  return _process_failure("no animation file");
}


}  // namespace vistrel
