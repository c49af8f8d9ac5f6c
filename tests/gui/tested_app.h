// The application object as tests and benchmarks drive it: built on a window
// as the program builds its own, with the parts it keeps private opened to
// the test. The application object lets this class in and no other.
#pragma once

#include <QMainWindow>

#include "core/settings/app_paths.h"
#include "gui/app/video_frame_extractor.h"

namespace vistrel::testing {

class TestedApp {
 public:
  TestedApp(QMainWindow* window, const AppPaths& paths) : app_(window, paths) {}

  gui::VideoFrameExtractor& app() { return app_; }

  Language language() const { return app_.language_; }
  const Translator& translator() const { return app_.translator_; }
  const UiDispatchQueue& ui_queue() const { return *app_.ui_queue_; }
  gui::OptionValues& option_values() { return *app_.option_values_; }
  gui::UiReporter& reporter() { return *app_.reporter_; }
  gui::InputListModel& input_list() { return *app_.input_list_; }
  gui::OutputFolderChoice& output_folder_choice() { return *app_.output_folder_; }
  gui::RunController& run_controller() { return *app_.run_; }
  gui::InputListControls& input_controls() { return *app_.input_controls_; }
  gui::OptionControls& option_controls() { return *app_.option_controls_; }
  gui::SiteControls& site_controls() { return *app_.site_controls_; }
  gui::OutputResultPane& output_result_pane() { return *app_.output_result_; }
  gui::ManualCropControls& manual_crop() { return *app_.manual_crop_; }
  gui::TrimControls& trim() { return *app_.trim_; }
  gui::LanguageChoice& language_choice() { return *app_.language_choice_; }

  bool save_app_settings() const { return app_.save_app_settings(); }
  void on_closing() { app_.on_closing(); }

 private:
  gui::VideoFrameExtractor app_;
};

}  // namespace vistrel::testing
