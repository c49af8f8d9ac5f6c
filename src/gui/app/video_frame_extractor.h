// The application object: owns the main window's parts and the program's
// state, builds them in a fixed order, and connects them: the input-list
// model and the output-folder choice hold what the user picked, the run
// controller starts and stops runs, and each section of the window belongs
// to the part that keeps its controls.
#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/dispatch/ui_dispatch_queue.h"
#include "core/settings/app_paths.h"
#include "core/text/language.h"
#include "core/text/tr.h"
#include "gui/app/language_choice.h"
#include "gui/app/run_controller.h"
#include "gui/app/ui_reporter.h"
#include "gui/crop/manual_crop_controls.h"
#include "gui/inputs/drag_and_drop.h"
#include "gui/inputs/input_controls.h"
#include "gui/inputs/input_list_model.h"
#include "gui/inputs/output_folder_choice.h"
#include "gui/options/option_controls.h"
#include "gui/options/option_values.h"
#include "gui/options/site_controls.h"
#include "gui/preview/output_result_pane.h"
#include "gui/trim/trim_controls.h"
#include "gui/update/update_notifier.h"
#include "gui/widgets/fonts.h"

namespace vistrel::testing {
class TestedApp;
}

namespace vistrel::gui {

class VideoFrameExtractor : public QObject {
 public:
  // Builds the whole application on `root`, in a fixed order: language and
  // settings first, then the dispatch queue, option values, widgets, timers.
  VideoFrameExtractor(QMainWindow* root, const AppPaths& paths);
  ~VideoFrameExtractor() override;

  // Adds files to the input list under the rules of a drop: the files the
  // program is started with. The log says they came from the command line
  // and names the paths left out.
  void open_files(const std::vector<std::string>& paths);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Tests and benchmarks drive the parts through their own view of the window.
  friend class testing::TestedApp;

  // The window manager's close request: save, stop playback, shut the queue, destroy the window.
  void on_closing();
  bool save_app_settings() const;

  std::filesystem::path resource_path(const std::string& relative) const;
  void setup_icon();
  void center_window();
  // Runs queued UI callbacks, then re-arms itself every 30 ms until shutdown.
  void _process_ui_queue();

  // Builds every widget of the window in its start state (main_window_layout.cpp).
  void setup_ui();
  // Connects the option values, the input list and the output folder to their
  // handlers, and runs the handlers once for the loaded settings (event_listeners.cpp).
  void add_event_listeners();
  // What the input list and the output-folder choice ask before each change.
  bool run_active() const { return run_ && run_->_is_processing_running(); }
  // The other sections' controls that a run leaves usable: the two open-folder buttons.
  std::vector<QWidget*> controls_usable_during_run() const;
  void watch_termination_requests();

  QPointer<QMainWindow> root_;
  AppPaths paths_;
  std::filesystem::path settings_path_;
  Language language_ = DEFAULT_LANGUAGE;
  Translator translator_;
  FontSet fonts_;

  std::shared_ptr<UiDispatchQueue> ui_queue_;
  int _ui_queue_poll_ms = UiDispatchQueue::POLL_MS;

  std::unique_ptr<InputListModel> input_list_;
  std::unique_ptr<OutputFolderChoice> output_folder_;
  std::unique_ptr<OptionValues> option_values_;
  std::unique_ptr<UiReporter> reporter_;
  std::unique_ptr<RunController> run_;
  std::unique_ptr<UpdateNotifier> update_notifier_;

  // The sections' parts, each with its own widgets.
  std::unique_ptr<SiteControls> site_controls_;
  std::unique_ptr<OptionControls> option_controls_;
  std::unique_ptr<InputListControls> input_controls_;
  std::unique_ptr<DragAndDrop> drag_and_drop_;
  std::unique_ptr<OutputResultPane> output_result_;
  std::unique_ptr<ManualCropControls> manual_crop_;
  std::unique_ptr<TrimControls> trim_;
  std::unique_ptr<LanguageChoice> language_choice_;

  QPointer<QSocketNotifier> termination_notifier_;
};

}  // namespace vistrel::gui
