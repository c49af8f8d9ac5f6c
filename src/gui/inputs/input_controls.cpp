/*
 * Carries out what the user asks of the input list and the output folder, and shows the resulting
 * state. Dialogs and drops both end in add_files, which checks the lock, settles a change between
 * media and images, and lets the model take the paths. The model then reports the edit, and
 * _show_list_edit redraws the list box, the crop and trim status and, if wanted, logs the number
 * added. The widgets are held by guarded pointers, and the refresh methods skip those that do not
 * exist. The model, folder choice, reporter, translator and fonts are held by reference and must
 * outlive this object.
 */
#include "gui/inputs/input_controls.h"

#include <QFileDialog>
#include <QMessageBox>

#include "core/crop/manual_crop_assignments.h"
#include "core/trim/input_list_rows.h"
#include "core/trim/range_assignments.h"
#include "core/inputs/file_types.h"
#include "core/inputs/input_list.h"
#include "core/platform/paths.h"
#include "gui/inputs/file_dialogs.h"
#include "gui/widgets/desktop_folder.h"
#include "gui/widgets/elided_path_label.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/modal.h"
#include "gui/widgets/qt_text.h"

namespace fs = std::filesystem;

namespace vistrel::gui {
namespace {

// Gives the directory part of a path in text form: "/media/in/clip.mp4" becomes "/media/in".
std::string folder_of(const std::string& path) { return path_text(path_from_text(path).parent_path()); }

}  // namespace

InputListControls::InputListControls(InputListModel& inputs, OutputFolderChoice& output_folder, Reporter& reporter,
                                     std::shared_ptr<UiDispatchQueue> ui_queue, const Translator& translator,
                                     const FontSet& fonts,
                                     QWidget* dialog_parent)
    : inputs_(inputs),
      output_folder_(output_folder),
      reporter_(reporter),
      ui_queue_(std::move(ui_queue)),
      translator_(translator),
      fonts_(fonts),
      dialog_parent_(dialog_parent) {
  // The three questions get their real dialogs as defaults and can be replaced after construction.
  // They capture this object to find the dialog parent at the time of asking, and the class cannot
  // be copied, so that capture stays right.
  ask_yes_no = [this](const QString& title, const QString& body) {
    auto* box =
        new QMessageBox(QMessageBox::Question, title, body, QMessageBox::Yes | QMessageBox::No, dialog_parent_);
    box->setDefaultButton(QMessageBox::Yes);
    const auto answer = exec_modal(box);
    // An empty result means there was no answer and counts as no; the test must come before the
    // dereference.
    return answer && *answer == QMessageBox::Yes;
  };
  choose_files = [this](const QString& title, const std::string& folder,
                        const QString& filters) -> std::optional<std::vector<std::string>> {
    auto* dialog = new QFileDialog(dialog_parent_, title, qt_text(folder), filters);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    prepare_file_dialog(dialog);
    std::vector<std::string> chosen;
    // Qt emits this signal only when the dialog is accepted, so a cancelled dialog leaves the
    // vector empty and the caller gets nothing. The lambda writes to a local by reference, which
    // works because the dialog runs inside exec_modal, before this function returns.
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [&chosen](const QStringList& files) {
      for (const QString& file : files) chosen.push_back(file.toStdString());
    });
    exec_modal(dialog);
    if (chosen.empty()) return std::nullopt;
    return chosen;
  };
  choose_folder = [this](const QString& title, const std::string& folder) -> std::optional<std::string> {
    auto* dialog = new QFileDialog(dialog_parent_, title, qt_text(folder));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    prepare_file_dialog(dialog);
    std::optional<std::string> chosen;
    // As with the file dialog, the local is filled only on acceptance; after a cancel the optional
    // stays empty.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [&chosen](const QString& file) { chosen = file.toStdString(); });
    exec_modal(dialog);
    return chosen;
  };
}

std::vector<QWidget*> InputListControls::controls_usable_during_run() const {
  return {widgets_.output_folder_open_button};
}

// Keeps the list to one kind of input. It returns true at once when no switch is needed; otherwise
// the user decides, and a yes clears the list before the caller adds anything. The mode itself is
// not set here.
bool InputListControls::_confirm_input_mode(InputMode wanted) {
  // Adding the files gives the list their kind.
  if (!input_mode_switch_needed(inputs_.video_paths(), inputs_.input_mode(), wanted)) return true;
  const Translator& tr = translator_;
  const QString title = qt_text(tr.tr("msg.input_mode_switch_title", "入力種別の切り替え"));
  const QString body = qt_text(tr.tr("msg.input_mode_switch_body",
                                     "現在のリストには{current}が含まれています。\nリストをクリアして{new}を追加しますか？",
                                     {{"current", _input_mode_label(inputs_.input_mode(), tr)},
                                      {"new", _input_mode_label(wanted, tr)}}));
  // The question goes through the UI queue, and its result is needed before the list may be
  // touched.
  const bool yes = ui_queue_->_dispatch_ui([this, title, body] { return ask_yes_no(title, body); }, true, false);
  if (!yes) return false;
  // Without this the new files would join entries of the other kind.
  clear_videos();
  return true;
}

int InputListControls::add_videos_to_list(const std::vector<std::string>& paths, AddAnnouncement announcement) {
  return add_files(InputMode::media, paths, announcement);
}

int InputListControls::add_images_to_list(const std::vector<std::string>& paths, AddAnnouncement announcement) {
  return add_files(InputMode::images, paths, announcement);
}

// Returns the model's result for the add, or 0 when the list is locked or the user declines the
// switch. The lock is tested first, so nobody is asked a question during a run.
int InputListControls::add_files(InputMode kind, const std::vector<std::string>& paths,
                                 AddAnnouncement announcement) {
  if (!inputs_.accepts_changes()) return 0;
  if (!_confirm_input_mode(kind)) return 0;
  // The model tells its observers during the add; the log line is decided then.
  struct LoggedDuringAdd {
    // A reference to the member, so that the destructor writes the earlier value back on every way
    // out of add_files, exceptions included. For a command-line add the flag goes from true to
    // false, the model adds and notifies, and then it is true again.
    bool& logged;
    bool before;
    ~LoggedDuringAdd() { logged = before; }
  } restore{adds_logged_, adds_logged_};
  // This must be set before the model call below, because _show_list_edit reads it while that call
  // is still running.
  adds_logged_ = announcement == AddAnnouncement::logged;
  return kind == InputMode::media ? inputs_.add_media_paths(paths) : inputs_.add_image_paths(paths);
}

void InputListControls::remove_selected_inputs() {
  if (!inputs_.accepts_changes()) return;
  QListWidget* list = widgets_.video_listbox;
  if (!list) return;
  std::vector<int> rows;
  // The rows are copied out before the model is touched, since the edit redraws the list box and
  // with that the selection is gone. Qt returns the indexes unsorted, so the rows reach the model
  // in no particular order.
  for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) rows.push_back(index.row());
  if (rows.empty()) return;
  inputs_.remove_entries(rows);
}

void InputListControls::clear_videos() { inputs_.clear(); }

void InputListControls::_show_list_edit(InputListEdit edit) {
  // The redraw does not depend on the log flag: an add whose line is left to the caller still
  // appears in the list box.
  if (edit.kind != InputListEdit::Kind::nothing_changed) _refresh_input_listbox();
  if (edit.added == 0 || !adds_logged_) return;
  if (inputs_.input_mode() == InputMode::images)
    reporter_.log_message("log.images_added", "{count}個の画像ファイルを追加しました", {{"count", edit.added}});
  else
    reporter_.log_message("log.videos_added", "{count}個の動画ファイルを追加しました", {{"count", edit.added}});
}

std::optional<int> InputListControls::selected_input_row() const {
  const QListWidget* list = widgets_.video_listbox;
  if (!list) return std::nullopt;
  // In Qt the current item need not be selected, for example after a Ctrl+click has deselected it,
  // so both are checked.
  if (const QListWidgetItem* current = list->currentItem(); current && current->isSelected()) return list->currentRow();
  std::optional<int> first;
  // The selected indexes are unsorted, so the smallest row is searched for: rows 5, 2 and 7 give
  // 2.
  for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
    if (!first || index.row() < *first) first = index.row();
  return first;
}

// Rebuilds the list box from the model. Items are made in the order of the rows, and clearing
// drops the current item and the selection. The two status refreshes at the end run even when
// there is no list box.
void InputListControls::_refresh_input_listbox() {
  QListWidget* list = widgets_.video_listbox;
  if (list) {
    const std::vector<InputListRow> rows = input_list_rows(
        inputs_.video_paths(), inputs_.input_mode(), inputs_.manual_crop_settings(), inputs_.input_ranges(), translator_);
    list->clear();
    // Images a sequence's range leaves out are drawn as disabled text.
    const QBrush left_out = list->palette().brush(QPalette::Disabled, QPalette::Text);
    for (const InputListRow& row : rows) {
      auto* item = new QListWidgetItem(qt_text(row.text), list);
      item->setToolTip(qt_text(row.tooltip));
      if (row.left_out) item->setForeground(left_out);
    }
  }
  _refresh_manual_crop_status();
  _refresh_trim_status();
}

void InputListControls::_refresh_manual_crop_status() {
  // One status object supplies both the text and the button state, so the label and the button
  // cannot disagree.
  const ManualCropStatus status =
      manual_crop_status(inputs_._manual_crop_items(), inputs_.manual_crop_settings(), translator_);
  if (widgets_.manual_crop_status_label) widgets_.manual_crop_status_label->setText(qt_text(status.text));
  if (widgets_.crop_settings_button) widgets_.crop_settings_button->setEnabled(status.crop_button_enabled);
}

void InputListControls::_refresh_trim_status() {
  // The items are fetched once for both uses below: the label describes their ranges, and the trim
  // button is enabled only when there is at least one.
  const std::vector<ManualCropItem> items = inputs_._manual_crop_items();
  if (widgets_.trim_status_label)
    widgets_.trim_status_label->setText(qt_text(range_status_text(items, inputs_.input_ranges(), translator_)));
  if (widgets_.trim_settings_button) widgets_.trim_settings_button->setEnabled(!items.empty());
}

void InputListControls::_refresh_output_folder_label() {
  if (ElidedPathLabel* label = widgets_.output_label) {
    label->set_path_text(qt_text(path_text(output_folder_.output_folder())));
    layout::set_text_colour(label, Qt::black);
  }
}

void InputListControls::select_videos() { select_files(InputMode::media); }
void InputListControls::select_images() { select_files(InputMode::images); }

// Asks for files of one kind and adds those that fit. The lock is tested before the dialog opens,
// and add_files tests it again when the files arrive.
void InputListControls::select_files(InputMode kind) {
  if (!inputs_.accepts_changes()) return;
  const Translator& tr = translator_;
  const bool media = kind == InputMode::media;
  const QString title = qt_text(media ? tr.tr("msg.select_videos_title", "動画ファイルを選択")
                                      : tr.tr("msg.select_images_title", "画像ファイルを選択"));
  const QString kind_filter =
      media ? qt_text(tr.tr("filetype.video", "動画・アニメーションファイル") + " (" + media_dialog_pattern() + ")")
            : qt_text(tr.tr("filetype.image", "画像ファイル") + " (" + image_dialog_pattern() + ")");
  // Qt separates filters with two semicolons; the kind's own filter comes first and is therefore
  // the one preselected.
  const QString filters = kind_filter + ";;" + qt_text(tr.tr("filetype.all", "すべてのファイル") + " (*.*)");
  const fs::path& folder = media ? inputs_.last_video_dir() : inputs_.last_image_dir();

  const auto chosen = choose_files(title, path_text(folder), filters);
  if (!chosen) return;
  std::vector<std::string> kept;
  // The "all files" filter lets the user pick anything, so the choice is checked again by kind.
  for (const std::string& path : *chosen)
    if (media ? _is_media_file(path) : _is_image_file(path)) kept.push_back(path);
  // The message appears only when nothing fits. From a video and a text file chosen together, the
  // video is added and the text file is left out without a message.
  if (kept.empty()) {
    if (media) {
      reporter_.messagebox_info(
          "msg.unsupported_title", "msg.unsupported_media_body", "ファイル形式エラー",
          "対応している動画・アニメーション形式を選択してください。\n対応形式: MP4, AVI, MOV, MKV, WMV, FLV, WebM, "
          "MPEG, MPG, M4V, TS, 3GP, OGV, GIF, WebP");
    } else {
      reporter_.messagebox_info("msg.unsupported_title", "msg.unsupported_image_body", "ファイル形式エラー",
                                "対応している画像形式を選択してください。\n対応形式: JPG, PNG");
    }
    return;
  }
  if (media) {
    // The folder of the first fitting file is remembered before the add, so the next dialog starts
    // there even if the user then declines to switch the kind of input.
    inputs_.set_last_video_dir(path_from_text(folder_of(kept.front())));
    add_videos_to_list(kept);
  } else {
    inputs_.set_last_image_dir(path_from_text(folder_of(kept.front())));
    add_images_to_list(kept);
  }
}

void InputListControls::select_output_folder() {
  if (!output_folder_.accepts_changes()) return;
  const auto chosen = choose_folder(qt_text(translator_.tr("dialog.select_output_folder", "フォルダーの選択")),
                                    path_text(output_folder_.last_output_dir()));
  // Both a cancelled dialog and an empty path leave the folder as it is.
  if (!chosen || chosen->empty()) return;
  output_folder_.choose(path_from_text(*chosen));
}

void InputListControls::open_current_output_folder() {
  open_folder_in_desktop(path_text(output_folder_.output_folder()), reporter_, ui_queue_);
}

}  // namespace vistrel::gui
