// The window's side of a run: Start and Stop, when Start is offered, the
// snapshot of every option that the run reads, locking the controls while it
// runs, the processing thread, and the dialogs the run waits on. It owns the
// reporting widgets (Start, Stop, the status lines, the progress bar and the
// processing log); the reporter writes to all but Start and Stop, which follow
// this controller's state alone.
#pragma once

#include <QGroupBox>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatch/ui_dispatch_queue.h"
#include "core/records/processing_settings.h"
#include "core/text/tr.h"
#include "gui/app/ui_reporter.h"
#include "gui/inputs/input_list_model.h"
#include "gui/inputs/output_folder_choice.h"
#include "gui/options/option_values.h"
#include "gui/widgets/control_lock.h"
#include "gui/widgets/fonts.h"

namespace vistrel::gui {

class RunController {
 public:
  // `usable_during_run` names the other sections' controls that a run leaves
  // enabled; it is asked each time the controls are locked.
  RunController(QMainWindow* root, const Translator& translator, const FontSet& fonts,
                std::shared_ptr<UiDispatchQueue> ui_queue, UiReporter& reporter, const OptionValues& values,
                const InputListModel& inputs, const OutputFolderChoice& output_folder,
                std::function<std::vector<QWidget*>()> usable_during_run);
  RunController(const RunController&) = delete;
  RunController& operator=(const RunController&) = delete;

  // The action row (Start, Stop, the status lines, the progress bar) below
  // the option sections, and the processing log (reporting_layout.cpp).
  // `row_end` goes to the right end of the row, Start and Stop staying centred.
  void build_action_row(QWidget* frame, QVBoxLayout* column, QWidget* row_end = nullptr);
  QGroupBox* build_log_group(QWidget* frame);
  const ReportingWidgets& widgets() const { return widgets_; }

  // Start takes a snapshot of every option, locks the controls and starts
  // the processing thread; Stop sets the flag that the run polls between
  // frames and inputs.
  void start_extraction();
  void stop_extraction();
  ProcessingSettings _capture_processing_settings() const;

  // Start's first half on the UI thread: the snapshot is taken and the
  // controls are locked, so the input list, the output-folder chooser and
  // drops refuse to act until the run ends.
  void begin_run();
  bool _is_processing_running() const { return processing_settings.has_value(); }

  // Offers Start when the input list and the output folder are both set, and says so in the status line.
  void check_ready();
  // The bar that a finished run left full starts empty again when the list
  // is cleared or files are added, so that it never reads as the new list's.
  void on_input_list_edit(InputListEdit edit);

  // Disables every control except Start, Stop, the progress bar, the log and
  // the controls named by `usable_during_run`; unlocking gives each control
  // its own earlier state back. Any thread: runs on the UI thread and waits for it.
  void _set_processing_ui_locked(bool locked);
  bool controls_locked() const { return !_processing_locked_widget_states.empty(); }

  // Any thread; each returns when the user has closed the dialog.
  void show_completion_dialog(const std::string& message);
  void show_intermediate_edit_dialog(const std::string& output_folder_of_input);

 private:
  // Start's last step, on the UI thread once the processing thread is done.
  void end_run();
  bool inputs_ready() const;
  // Start is offered while no run is active and the inputs are ready; Stop
  // while a run is active that has not been asked to stop.
  void show_start_stop();

  QPointer<QMainWindow> root_;
  const Translator& translator_;
  const FontSet& fonts_;
  std::shared_ptr<UiDispatchQueue> ui_queue_;
  UiReporter& reporter_;
  const OptionValues& values_;
  const InputListModel& inputs_;
  const OutputFolderChoice& output_folder_;
  std::function<std::vector<QWidget*>()> usable_during_run_;

  ReportingWidgets widgets_;
  // Present exactly while a run is active.
  std::optional<ProcessingSettings> processing_settings;
  std::atomic<bool> stop_requested{false};
  LockedWidgetStates _processing_locked_widget_states;
};

}  // namespace vistrel::gui
