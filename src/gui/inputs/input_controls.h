// Section 1 of the window, files and folder: the input list as the window
// offers it (adding through dialogs and drops, removing, clearing, switching
// between videos and an image sequence), the crop and trim status, and the
// output folder. The state lives in the input-list model and the output-folder
// choice; this part asks the user and shows the state in its widgets. What the
// list means for the other options is the option controls' concern: they
// follow the model themselves.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatch/reporter.h"
#include "core/dispatch/ui_dispatch_queue.h"
#include "core/records/input_mode.h"
#include "core/text/tr.h"
#include "gui/inputs/input_list_model.h"
#include "gui/inputs/output_folder_choice.h"
#include "gui/widgets/fonts.h"

namespace vistrel::gui {

class InputDropZone;
class ElidedPathLabel;

struct FileSectionWidgets {
  QPointer<InputDropZone> list_area;  // the list box and its scroll bar, and the drop hint above them
  QPointer<QListWidget> video_listbox;
  QPointer<QScrollBar> list_scrollbar;
  QPointer<QPushButton> add_videos_button;
  QPointer<QPushButton> add_images_button;
  QPointer<QPushButton> clear_selection_button;
  QPointer<QPushButton> clear_all_button;
  QPointer<QPushButton> crop_settings_button;
  QPointer<QLabel> manual_crop_status_label;
  QPointer<QPushButton> trim_settings_button;
  QPointer<QLabel> trim_status_label;
  QPointer<ElidedPathLabel> output_label;
  QPointer<QPushButton> output_folder_open_button;
  QPointer<QPushButton> select_folder_button;
};

class InputListControls {
 public:
  // Dialogs open over `dialog_parent`.
  InputListControls(InputListModel& inputs, OutputFolderChoice& output_folder, Reporter& reporter,
                    std::shared_ptr<UiDispatchQueue> ui_queue, const Translator& translator, const FontSet& fonts,
                    QWidget* dialog_parent);
  InputListControls(const InputListControls&) = delete;
  InputListControls& operator=(const InputListControls&) = delete;

  // Builds the section's group (file_group_layout.cpp).
  QGroupBox* build_file_group(QWidget* parent);
  const FileSectionWidgets& widgets() const { return widgets_; }
  // The list row the user chose: the current row when it is selected, else
  // the first selected one; nothing when no row is.
  std::optional<int> selected_input_row() const;
  // The open-folder button stays usable during a run.
  std::vector<QWidget*> controls_usable_during_run() const;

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
  // Whether an add logs the list's own line ("Added 2 video file(s)"): the
  // command line says what it added in one line of its own.
  enum class AddAnnouncement { logged, left_to_caller };
  int add_videos_to_list(const std::vector<std::string>& paths,
                         AddAnnouncement announcement = AddAnnouncement::logged);
  int add_images_to_list(const std::vector<std::string>& paths,
                         AddAnnouncement announcement = AddAnnouncement::logged);
  void remove_selected_inputs();
  void clear_videos();

  void select_videos();
  void select_images();
  void select_output_folder();
  void open_current_output_folder();

  // Showing the state; the model's and the folder choice's observers call these.
  // An edit of the list: the list box shows the entries again, and an add
  // that listed files says so in the log.
  void _show_list_edit(InputListEdit edit);
  void _refresh_input_listbox();
  void _refresh_manual_crop_status();
  void _refresh_trim_status();
  void _refresh_output_folder_label();

 private:
  void select_files(InputMode kind);
  int add_files(InputMode kind, const std::vector<std::string>& paths, AddAnnouncement announcement);

  InputListModel& inputs_;
  OutputFolderChoice& output_folder_;
  Reporter& reporter_;
  std::shared_ptr<UiDispatchQueue> ui_queue_;
  const Translator& translator_;
  const FontSet& fonts_;
  QPointer<QWidget> dialog_parent_;
  FileSectionWidgets widgets_;
  // While an add runs: whether the edit it causes is logged.
  bool adds_logged_ = true;
};

}  // namespace vistrel::gui
