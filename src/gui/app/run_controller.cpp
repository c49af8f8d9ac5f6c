// Starting and stopping a run from the window; the run itself is the core's.
#include "gui/app/run_controller.h"

#include <thread>
#include <utility>

#include "core/pipeline/run.h"
#include "core/settings/processing_capture.h"
#include "core/pipeline/run_context.h"
#include "core/platform/paths.h"

namespace vistrel::gui {

RunController::RunController(QMainWindow* root, const Translator& translator, const FontSet& fonts,
                             std::shared_ptr<UiDispatchQueue> ui_queue, UiReporter& reporter,
                             const OptionValues& values, const InputListModel& inputs,
                             const OutputFolderChoice& output_folder,
                             std::function<std::vector<QWidget*>()> usable_during_run)
    : root_(root),
      translator_(translator),
      fonts_(fonts),
      ui_queue_(std::move(ui_queue)),
      reporter_(reporter),
      values_(values),
      inputs_(inputs),
      output_folder_(output_folder),
      usable_during_run_(std::move(usable_during_run)) {}

ProcessingSettings RunController::_capture_processing_settings() const {
  ProcessingSettings s = resolve_processing_settings(values_.option_settings(), translator_.language());
  s.input_mode = inputs_.input_mode();
  for (const std::string& path : inputs_.video_paths()) s.video_paths.push_back(path_from_text(path));
  s.output_folder = output_folder_.output_folder();
  s.manual_crop_settings = inputs_.manual_crop_settings();
  s.input_ranges = inputs_.input_ranges();
  return s;
}

void RunController::begin_run() {
  stop_requested = false;
  processing_settings = _capture_processing_settings();
  _set_processing_ui_locked(true);
}

void RunController::end_run() {
  processing_settings.reset();
  _set_processing_ui_locked(false);
  show_start_stop();
}

bool RunController::inputs_ready() const {
  return !inputs_.video_paths().empty() && !output_folder_.output_folder().empty();
}

void RunController::show_start_stop() {
  const bool running = _is_processing_running();
  if (widgets_.extract_button) widgets_.extract_button->setEnabled(!running && inputs_ready());
  if (widgets_.stop_button) widgets_.stop_button->setEnabled(running && !stop_requested);
}

void RunController::start_extraction() {
  if (_is_processing_running()) return;
  begin_run();
  auto run_settings = std::make_shared<const ProcessingSettings>(*processing_settings);
  show_start_stop();
  Reporter& report = reporter_;
  report._set_progress(0.0);
  reporter_.clear_log();
  reporter_._clear_output_result_preview();

  // The processing thread is not waited for when the window closes: the
  // program leaves without running destructors (see main), so the objects it
  // uses stay valid until the process ends.
  std::thread([this, run_settings] {
    RunContext context(*run_settings, reporter_, stop_requested);
    try {
      process_all_videos(context);
    } catch (...) {
      // The run catches its own errors per input; anything else still ends the run cleanly.
      report_unwaited_dispatch_error(std::current_exception());
    }
    // The run has ended once process_all_videos returned. The window learns
    // it in one UI callback, after which this thread no longer uses any of
    // its objects (tests destroy them right after).
    ui_queue_->_dispatch_ui([this] { end_run(); }, true);
  }).detach();
}

void RunController::stop_extraction() {
  stop_requested = true;
  show_start_stop();
  Reporter& report = reporter_;
  report.log_message("log.stop_requested", "停止が要求されました。処理を中断しています...");
  report.set_overall_status("status.stopping", "停止中...");
}

void RunController::on_input_list_edit(InputListEdit edit) {
  if (_is_processing_running() || edit.kind != InputListEdit::Kind::paths_changed) return;
  Reporter& report = reporter_;
  if (edit.added > 0 || inputs_.video_paths().empty()) report._set_progress(0.0);
}

void RunController::check_ready() {
  Reporter& reporter = reporter_;
  const std::vector<std::string>& video_paths = inputs_.video_paths();
  show_start_stop();
  if (!inputs_ready()) {
    reporter.set_overall_status("status.selection_prompt", "動画または画像ファイルと出力先を選択してください");
  } else if (inputs_.input_mode() == InputMode::images) {
    reporter.set_overall_status("status.image_selection_ready", "{count}個の画像を選択中 - 準備完了",
                                {{"count", video_paths.size()}});
  } else {
    reporter.set_overall_status("status.selection_ready", "{count}個のファイルを選択中 - 準備完了",
                                {{"count", video_paths.size()}});
  }
}

void RunController::_set_processing_ui_locked(bool locked) {
  ui_queue_->_dispatch_ui(
      [this, locked] {
        std::vector<QWidget*> never_touched = {widgets_.extract_button, widgets_.stop_button, widgets_.progress,
                                               widgets_.result_text};
        for (QWidget* widget : usable_during_run_()) never_touched.push_back(widget);
        set_controls_locked(root_, never_touched, _processing_locked_widget_states, locked);
      },
      true);
}

}  // namespace vistrel::gui
