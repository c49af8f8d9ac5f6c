// The input list as the window offers it: adding through dialogs (and drops),
// removing, clearing, switching between videos and an image sequence, the
// folders the dialogs remember, and the output folder.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records/input_mode.h"

namespace vistrel::gui {

class VideoFrameExtractor;

class InputListControls {
 public:
  explicit InputListControls(VideoFrameExtractor& app);

  // The questions and dialogs the user answers; tests put their own answers here.
  // Yes/no question; a dialog that fails counts as no.
  std::function<bool(const QString& title, const QString& body)> ask_yes_no;
  // Multi-file open dialog; nothing when cancelled. `filters` in Qt's "Name (*.a *.b);;..." form.
  std::function<std::optional<std::vector<std::string>>(const QString& title, const std::string& folder,
                                                        const QString& filters)>
      choose_files;
  // Folder dialog; nothing when cancelled.
  std::function<std::optional<std::string>(const QString& title, const std::string& folder)> choose_folder;

  // Yes when files of `wanted` may now be added; may ask and clear the list.
  bool _confirm_input_mode(InputMode wanted);
  int add_videos_to_list(const std::vector<std::string>& paths);
  int add_images_to_list(const std::vector<std::string>& paths);
  void remove_selected_inputs();
  void clear_videos();
  void _refresh_input_listbox();
  void _apply_image_sequence_fps_defaults();
  void _restore_media_animation_fps_defaults();
  void _refresh_manual_crop_status();

  void select_videos();
  void select_images();
  void select_output_folder();
  void open_current_output_folder();
  void open_output_result_folder();

  // Start is offered when the list and the output folder are both set.
  void check_ready();

 private:
  void select_files(InputMode kind);

  VideoFrameExtractor& app_;
};

}  // namespace vistrel::gui
