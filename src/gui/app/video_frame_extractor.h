// The application object: owns the main window and the program's state, and
// coordinates the parts that build widgets, report and persist settings.
#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatch/ui_dispatch_queue.h"
#include "core/records/crop_info.h"
#include "core/records/input_mode.h"
#include "core/records/processing_settings.h"
#include "core/settings/app_paths.h"
#include "core/settings/app_settings.h"
#include "core/text/tr.h"
#include "gui/app/control_lock.h"
#include "gui/app/fonts.h"
#include "gui/app/main_window_layout.h"
#include "gui/app/option_values.h"
#include "gui/app/ui_reporter.h"
#include "gui/inputs/drag_and_drop.h"
#include "gui/inputs/input_controls.h"
#include "gui/options/option_controls.h"
#include "gui/options/site_controls.h"

namespace vistrel::gui {

class VideoFrameExtractor : public QObject {
 public:
  // Builds the whole application on `root`, in a fixed order: language and
  // settings first, then the dispatch queue, option values, widgets, timers.
  VideoFrameExtractor(QMainWindow* root, const AppPaths& paths);
  ~VideoFrameExtractor() override;

  // The window manager's close request: save, stop playback, shut the queue, destroy the window.
  void on_closing();

  std::filesystem::path resource_path(const std::string& relative) const;
  void setup_icon();
  void center_window();

  // Runs queued UI callbacks, then re-arms itself every 30 ms until shutdown.
  void _process_ui_queue();

  bool save_app_settings() const;

  // The run (run_control.cpp): Start takes a snapshot of every option, locks
  // the controls and starts the processing thread; Stop sets the flag that
  // the run polls between frames and inputs.
  void start_extraction();
  void stop_extraction();
  ProcessingSettings _capture_processing_settings() const;

  // The input list, the output-folder chooser and drops refuse to act while true.
  bool _is_processing_running() const { return processing_settings.has_value(); }

  QPointer<QMainWindow> root;
  AppPaths paths;
  std::filesystem::path settings_path;
  std::filesystem::path last_output_dir;
  Language language = DEFAULT_LANGUAGE;
  Translator translator;
  FontSet fonts;

  std::shared_ptr<UiDispatchQueue> ui_queue;
  int _ui_queue_poll_ms = UiDispatchQueue::POLL_MS;

  std::vector<std::string> video_paths;
  std::optional<InputMode> input_mode;
  std::filesystem::path output_folder;
  std::string final_output_path;
  std::vector<std::string> extracted_images;
  ManualCropMap manual_crop_settings;
  // Present exactly while a run is active.
  std::optional<ProcessingSettings> processing_settings;
  std::optional<MediaFpsSettings> _saved_media_animation_fps_settings;
  std::atomic<bool> stop_requested{false};
  std::filesystem::path last_video_dir;
  std::filesystem::path last_image_dir;

  std::unique_ptr<OptionValues> option_values;
  MainWindowWidgets widgets;
  std::unique_ptr<UiReporter> reporter;

  // ---- Main window: option controls, input list, drops, run locking and dialogs ----
  // The parts that keep the controls consistent, own the input list and take drops.
  std::unique_ptr<OptionControls> option_controls;
  std::unique_ptr<SiteControls> site_controls;
  std::unique_ptr<InputListControls> input_controls;
  std::unique_ptr<DragAndDrop> drag_and_drop;
  LockedWidgetStates _processing_locked_widget_states;
  // The file the output result pane shows; empty while it shows none.
  std::string output_result_current_path;

  // Connects the option values to their handlers and runs them once for the loaded settings.
  void add_event_listeners();
  // Enables Start when the input list and the output folder are both set.
  void check_ready();
  // Opens a folder in the file manager; error boxes for a missing folder or a failure. Any thread.
  bool open_folder(const std::string& path);
  // Disables every control except Start, Stop, the progress bar, the log and the two
  // open-folder buttons; unlocking gives each control its own earlier state back.
  // Any thread: runs on the UI thread and waits for it.
  void _set_processing_ui_locked(bool locked);
  // Any thread; each returns when the user has closed the dialog.
  void show_completion_dialog(const std::string& message);
  void show_intermediate_edit_dialog(const std::string& output_folder_of_input);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch_termination_requests();

  QPointer<QSocketNotifier> termination_notifier_;
};

}  // namespace vistrel::gui
