/*
 * Works through the inputs one after another and gathers an outcome for each one it processes. In
 * image mode all paths form a single item, otherwise each path is its own. For each item the loop
 * clears the context's output folder and record key, lets the processing fill them in, and reads
 * them back into the outcome. A stop is noticed before an item starts or once the current one
 * returns, and it replaces the completion dialog with the interruption message.
 */
#include "core/pipeline/run.h"

#include "core/dispatch/reporter.h"
#include "core/pipeline/image_sequence.h"
#include "core/pipeline/output_directory.h"
#include "core/pipeline/process_input.h"
#include "core/pipeline/run_context.h"
#include "core/platform/paths.h"

namespace vistrel {
namespace {

void report_interrupted(Reporter& reporter, int processed, int total) {
  reporter.set_overall_status("status.aborted_progress", "中断: {processed}/{total} ファイル処理済み",
                              {{"processed", processed}, {"total", total}});
  reporter.messagebox_info("msg.process_interrupted_title", "msg.process_interrupted_body", "処理中断",
                           "{processed}個のファイルを処理後、中断しました。", {{"processed", processed}});
}

// The item must hold at least one path, since front() on an empty vector is undefined;
// process_all_videos builds no empty items.
ProcessResult process_item(RunContext& context, const std::vector<std::filesystem::path>& item, bool image_sequence) {
  return image_sequence ? process_image_sequence(context, item) : process_one_video(context, item.front());
}

}  // namespace

RunSummary process_all_videos(RunContext& context) {
  Reporter& reporter = context.reporter;
  const ProcessingSettings& settings = context.settings;
  const bool image_sequence = settings.input_mode == InputMode::images;

  std::vector<std::vector<std::filesystem::path>> items;
  if (image_sequence) {
    // An empty list adds no item, so the total is 0 and the loop does not run.
    if (!settings.video_paths.empty()) items.push_back(settings.video_paths);
  } else {
    for (const auto& path : settings.video_paths) items.push_back({path});
  }

  RunSummary summary;
  summary.total = static_cast<int>(items.size());
  for (int i = 0; i < summary.total; ++i) {
    if (context.stopping()) {
      reporter.log_message("log.process_aborted", "処理を中断しました");
      report_interrupted(reporter, i, summary.total);
      summary.stopped = true;
      return summary;
    }
    reporter.set_overall_status("status.overall_progress", "全体進捗: {current}/{total} ファイル処理中",
                                {{"current", i + 1}, {"total", summary.total}});
    const std::string name = image_sequence ? reporter.tr("label.input_images", "画像シーケンス")
                                            : path_text(items[i].front().filename());
    reporter.log_message("log.video_processing_header", "\n{separator}\n処理開始: {name}\n{separator}",
                         {{"separator", std::string(50, '=')}, {"name", name}});

    // Without this, an input that fails before its folder is made would be given the previous
    // input's folder and record in its outcome.
    context.final_output_path.clear();
    context.current_record_key.clear();
    const ProcessResult result = process_item(context, items[i], image_sequence);
    // The input's folder was made by this run; one it left empty (a failure,
    // a stop before the first frame) would only look like output and push the
    // next run of the same input to a suffixed name.
    if (remove_if_empty(context.final_output_path)) context.final_output_path.clear();
    // Built after the cleanup above, so an outcome whose folder was removed carries an empty path.
    InputOutcome outcome{items[i], result, context.final_output_path, std::nullopt,
                         result.status == PROCESS_RESULT_ANIMATION_ABORTED || context.stopping()};
    // Copies the record, which stays in the context. When the key leads to no record, the outcome
    // has no metadata.
    if (auto it = context.metadata_records.find(context.current_record_key); it != context.metadata_records.end())
      outcome.metadata = it->second;
    summary.outcomes.push_back(std::move(outcome));

    // The interrupted item is in the outcomes but counts neither as succeeded nor as failed,
    // whatever its status. A stop during the third of five inputs, after two successes, leaves
    // three outcomes and succeeded at 2.
    if (result.status == PROCESS_RESULT_ANIMATION_ABORTED || context.stopping()) {
      summary.stopped = true;
      break;
    }
    if (result.status == PROCESS_RESULT_SUCCESS) {
      ++summary.succeeded;
      // A warned input is also a succeeded one, so warned is not added to the other counts to
      // reach the total.
      if (summary.outcomes.back().metadata && lost_images(*summary.outcomes.back().metadata)) ++summary.warned;
    } else {
      ++summary.failed;
    }
  }

  // Asks again because a stop can arrive after the last item's own check; the run would otherwise
  // end as completed.
  if (summary.stopped || context.stopping()) {
    summary.stopped = true;
    reporter._set_status_label_text("");
    report_interrupted(reporter, summary.succeeded, summary.total);
    return summary;
  }

  // From here on each item has been counted once, so succeeded and failed add up to total.
  const TextArgs counts = {{"succeeded", summary.succeeded}, {"failed", summary.failed}, {"total", summary.total}};
  reporter.log_message("log.process_result_summary", "処理結果: 成功 {succeeded}件 / 失敗 {failed}件 / 合計 {total}件",
                       counts);
  std::string message;
  // Decides whether the closing message may send the user to the log for details.
  const bool log = reporter.keeps_a_log();
  if (summary.failed > 0) {
    reporter.set_overall_status("status.extraction_complete_with_failures",
                                "処理終了: 成功 {succeeded}/{total} 件、失敗 {failed} 件", counts);
    message = log ? reporter.tr("msg.complete_summary_with_failures",
                                "{total}個のファイルの処理が終了しました。\n\n成功: {succeeded}件\n失敗: {failed}件\n\n"
                                "詳細はログを確認してください。",
                                counts)
                  : reporter.tr("msg.complete_summary_with_failures_no_log",
                                "{total}個のファイルの処理が終了しました。\n\n成功: {succeeded}件\n失敗: {failed}件", counts);
  } else {
    // Also taken when there were no items at all, with a total of 0.
    reporter.set_overall_status("status.extraction_complete", "完了！ {total}個のファイルの処理が完了しました。",
                                {{"total", summary.total}});
    message = log ? reporter.tr("msg.complete_summary",
                                "{total}個のファイルの処理が完了しました。\n\n詳細はログを確認してください。",
                                {{"total", summary.total}})
                  : reporter.tr("msg.complete_summary_no_log", "{total}個のファイルの処理が完了しました。",
                                {{"total", summary.total}});
  }
  reporter._set_status_label_text("");
  reporter.show_completion_dialog(message);
  return summary;
}

}  // namespace vistrel
