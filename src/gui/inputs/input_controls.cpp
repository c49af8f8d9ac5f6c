#include "gui/inputs/input_controls.h"

#include <QFileDialog>
#include <QMessageBox>

#include "core/crop/manual_crop_assignments.h"
#include "core/inputs/file_types.h"
#include "core/inputs/input_list.h"
#include "core/platform/paths.h"
#include "gui/app/elided_path_label.h"
#include "gui/app/layout_helpers.h"
#include "gui/app/modal.h"
#include "gui/app/video_frame_extractor.h"
#include "gui/options/option_controls.h"

namespace fs = std::filesystem;

namespace vistrel::gui {
namespace {

std::string folder_of(const std::string& path) { return path_text(path_from_text(path).parent_path()); }

}  // namespace

InputListControls::InputListControls(VideoFrameExtractor& app) : app_(app) {
  ask_yes_no = [this](const QString& title, const QString& body) {
    auto* box = new QMessageBox(QMessageBox::Question, title, body, QMessageBox::Yes | QMessageBox::No, app_.root);
    box->setDefaultButton(QMessageBox::Yes);
    const auto answer = exec_modal(box);
    return answer && *answer == QMessageBox::Yes;
  };
  choose_files = [this](const QString& title, const std::string& folder,
                        const QString& filters) -> std::optional<std::vector<std::string>> {
    auto* dialog = new QFileDialog(app_.root, title, qt_text(folder), filters);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    std::vector<std::string> chosen;
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [&chosen](const QStringList& files) {
      for (const QString& file : files) chosen.push_back(file.toStdString());
    });
    exec_modal(dialog);
    if (chosen.empty()) return std::nullopt;
    return chosen;
  };
  choose_folder = [this](const QString& title, const std::string& folder) -> std::optional<std::string> {
    auto* dialog = new QFileDialog(app_.root, title, qt_text(folder));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    std::optional<std::string> chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [&chosen](const QString& file) { chosen = file.toStdString(); });
    exec_modal(dialog);
    return chosen;
  };
}

bool InputListControls::_confirm_input_mode(InputMode wanted) {
  if (!input_mode_switch_needed(app_.video_paths, app_.input_mode, wanted)) {
    const auto previous = app_.input_mode;
    app_.input_mode = wanted;
    if (wanted == InputMode::images && previous != InputMode::images) _apply_image_sequence_fps_defaults();
    return true;
  }
  const Translator& tr = app_.translator;
  const QString title = qt_text(tr.tr("msg.input_mode_switch_title", "入力種別の切り替え"));
  const QString body = qt_text(tr.tr("msg.input_mode_switch_body",
                                     "現在のリストには{current}が含まれています。\nリストをクリアして{new}を追加しますか？",
                                     {{"current", _input_mode_label(app_.input_mode, tr)},
                                      {"new", _input_mode_label(wanted, tr)}}));
  const bool yes = app_.ui_queue->_dispatch_ui([this, title, body] { return ask_yes_no(title, body); }, true, false);
  if (!yes) return false;
  clear_videos();
  app_.input_mode = wanted;
  if (wanted == InputMode::images) _apply_image_sequence_fps_defaults();
  return true;
}

int InputListControls::add_videos_to_list(const std::vector<std::string>& paths) {
  if (app_._is_processing_running()) return 0;
  if (!_confirm_input_mode(InputMode::media)) return 0;
  const int added = append_media_paths(app_.video_paths, paths);
  if (added > 0) {
    _refresh_input_listbox();
    app_.reporter->log_message("log.videos_added", "{count}個の動画ファイルを追加しました", {{"count", added}});
    app_.option_controls->update_output_format_controls();
  }
  check_ready();
  return added;
}

int InputListControls::add_images_to_list(const std::vector<std::string>& paths) {
  if (app_._is_processing_running()) return 0;
  if (!_confirm_input_mode(InputMode::images)) return 0;
  const int added = append_image_paths(app_.video_paths, paths);
  if (added > 0) {
    _refresh_input_listbox();
    app_.reporter->log_message("log.images_added", "{count}個の画像ファイルを追加しました", {{"count", added}});
    OptionValues& v = *app_.option_values;
    if (v.output_format.get() != "gif" && v.output_format.get() != "webp") {
      v.output_format.set("gif");
      app_.reporter->log_message(
          "log.image_sequence_requires_animation",
          "画像シーケンス入力はGIFまたはWebP出力のみ対応のため、GIFに切り替えました。");
    }
    if (v.fps_mode.get() == FPS_MODE_FINAL_FRAME) v.fps_mode.set(FPS_MODE_NORMAL);
    app_.option_controls->update_output_format_controls();
  }
  check_ready();
  return added;
}

void InputListControls::remove_selected_inputs() {
  if (app_._is_processing_running()) return;
  QListWidget* list = app_.widgets.video_listbox;
  if (!list) return;
  std::vector<int> rows;
  for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) rows.push_back(index.row());
  if (rows.empty()) return;
  remove_entries(app_.video_paths, rows);
  if (app_.video_paths.empty()) {
    const auto previous = app_.input_mode;
    app_.input_mode.reset();
    if (previous == InputMode::images) _restore_media_animation_fps_defaults();
  }
  _prune_manual_crop_settings(app_.manual_crop_settings,
                              _manual_crop_items(app_.video_paths, app_.input_mode, app_.translator));
  _refresh_input_listbox();
  app_.option_controls->update_output_format_controls();
  check_ready();
}

void InputListControls::clear_videos() {
  if (app_._is_processing_running()) return;
  const auto previous = app_.input_mode;
  app_.video_paths.clear();
  app_.input_mode.reset();
  app_.manual_crop_settings.clear();
  if (previous == InputMode::images) _restore_media_animation_fps_defaults();
  if (QListWidget* list = app_.widgets.video_listbox) list->clear();
  _refresh_manual_crop_status();
  app_.option_controls->update_output_format_controls();
  check_ready();
}

void InputListControls::_refresh_input_listbox() {
  QListWidget* list = app_.widgets.video_listbox;
  if (list) {
    const Translator& tr = app_.translator;
    const bool images = app_.input_mode == InputMode::images;
    const std::string sequence_key = images ? _manual_crop_key_for_images(app_.video_paths) : std::string();
    QStringList rows;
    rows.reserve(static_cast<qsizetype>(app_.video_paths.size()));
    for (std::size_t i = 0; i < app_.video_paths.size(); ++i) {
      const std::string& path = app_.video_paths[i];
      const std::string name = path_text(path_from_text(path).filename());
      if (images) {
        // Only the first row speaks for the whole sequence.
        rows << qt_text(i == 0 ? _format_manual_crop_label(name, sequence_key, app_.manual_crop_settings, tr) : name);
      } else {
        rows << qt_text(_format_manual_crop_label(name, _manual_crop_key_for_media(path), app_.manual_crop_settings, tr));
      }
    }
    list->clear();
    list->addItems(rows);
  }
  _refresh_manual_crop_status();
}

void InputListControls::_refresh_manual_crop_status() {
  const ManualCropStatus status =
      manual_crop_status(_manual_crop_items(app_.video_paths, app_.input_mode, app_.translator),
                         app_.manual_crop_settings, app_.translator);
  const MainWindowWidgets& w = app_.widgets;
  if (w.manual_crop_status_label) w.manual_crop_status_label->setText(qt_text(status.text));
  if (w.crop_settings_button) w.crop_settings_button->setEnabled(status.crop_button_enabled);
  if (w.auto_crop_letterbox_checkbutton) w.auto_crop_letterbox_checkbutton->setEnabled(status.auto_crop_enabled);
}

void InputListControls::_apply_image_sequence_fps_defaults() {
  OptionValues& v = *app_.option_values;
  remember_media_fps_settings(app_._saved_media_animation_fps_settings,
                              {v.gif_fps_mode.get(), v.gif_fps_value.get(), v.webp_fps_mode.get(),
                               v.webp_fps_value.get()});
  const MediaFpsSettings sequence = image_sequence_fps_settings();
  v.gif_fps_mode.set(sequence.gif_fps_mode);
  v.webp_fps_mode.set(sequence.webp_fps_mode);
  v.gif_fps_value.set(sequence.gif_fps_value);
  v.webp_fps_value.set(sequence.webp_fps_value);
}

void InputListControls::_restore_media_animation_fps_defaults() {
  const auto media = take_media_fps_settings(app_._saved_media_animation_fps_settings);
  if (!media) return;
  OptionValues& v = *app_.option_values;
  v.gif_fps_mode.set(media->gif_fps_mode);
  v.webp_fps_mode.set(media->webp_fps_mode);
  v.gif_fps_value.set(media->gif_fps_value);
  v.webp_fps_value.set(media->webp_fps_value);
}

void InputListControls::select_videos() { select_files(InputMode::media); }
void InputListControls::select_images() { select_files(InputMode::images); }

void InputListControls::select_files(InputMode kind) {
  if (app_._is_processing_running()) return;
  const Translator& tr = app_.translator;
  const bool media = kind == InputMode::media;
  const QString title = qt_text(media ? tr.tr("msg.select_videos_title", "動画ファイルを選択")
                                      : tr.tr("msg.select_images_title", "画像ファイルを選択"));
  const QString kind_filter =
      media ? qt_text(tr.tr("filetype.video", "動画・アニメーションファイル") + " (" + media_dialog_pattern() + ")")
            : qt_text(tr.tr("filetype.image", "画像ファイル") + " (" + image_dialog_pattern() + ")");
  const QString filters = kind_filter + ";;" + qt_text(tr.tr("filetype.all", "すべてのファイル") + " (*.*)");
  const fs::path& folder = media ? app_.last_video_dir : app_.last_image_dir;

  const auto chosen = choose_files(title, path_text(folder), filters);
  if (!chosen) return;
  std::vector<std::string> kept;
  for (const std::string& path : *chosen)
    if (media ? _is_media_file(path) : _is_image_file(path)) kept.push_back(path);
  if (kept.empty()) {
    if (media) {
      static_cast<Reporter&>(*app_.reporter).messagebox_info(
          "msg.unsupported_title", "msg.unsupported_media_body", "ファイル形式エラー",
          "対応している動画・アニメーション形式を選択してください。\n対応形式: MP4, AVI, MOV, MKV, WMV, FLV, WebM, "
          "MPEG, MPG, M4V, TS, 3GP, OGV, GIF, WebP");
    } else {
      static_cast<Reporter&>(*app_.reporter)
          .messagebox_info("msg.unsupported_title", "msg.unsupported_image_body", "ファイル形式エラー",
                           "対応している画像形式を選択してください。\n対応形式: JPG, PNG");
    }
    return;
  }
  if (media) {
    app_.last_video_dir = path_from_text(folder_of(kept.front()));
    add_videos_to_list(kept);
  } else {
    app_.last_image_dir = path_from_text(folder_of(kept.front()));
    add_images_to_list(kept);
  }
}

void InputListControls::select_output_folder() {
  if (app_._is_processing_running()) return;
  const auto chosen = choose_folder(qt_text(app_.translator.tr("dialog.select_output_folder", "フォルダーの選択")),
                                    path_text(app_.last_output_dir));
  if (!chosen || chosen->empty()) return;
  app_.last_output_dir = path_from_text(*chosen);
  app_.output_folder = path_from_text(*chosen);
  if (ElidedPathLabel* label = app_.widgets.output_label) {
    label->set_path_text(qt_text(*chosen));
    layout::set_text_colour(label, Qt::black);
  }
  check_ready();
}

void InputListControls::open_current_output_folder() { app_.open_folder(path_text(app_.output_folder)); }

void InputListControls::open_output_result_folder() {
  if (app_.output_result_current_path.empty()) return;
  app_.open_folder(path_text(absolute_normal_path(path_from_text(app_.output_result_current_path)).parent_path()));
}

void InputListControls::check_ready() {
  const ReportingWidgets& w = app_.widgets.reporting;
  Reporter& reporter = *app_.reporter;
  const bool ready = !app_.video_paths.empty() && !app_.output_folder.empty();
  if (w.extract_button) w.extract_button->setEnabled(ready);
  if (!ready) {
    reporter.set_overall_status("status.selection_prompt", "動画または画像ファイルと出力先を選択してください");
  } else if (app_.input_mode == InputMode::images) {
    reporter.set_overall_status("status.image_selection_ready", "{count}個の画像を選択中 - 準備完了",
                                      {{"count", app_.video_paths.size()}});
  } else {
    reporter.set_overall_status("status.selection_ready", "{count}個のファイルを選択中 - 準備完了",
                                      {{"count", app_.video_paths.size()}});
  }
}

}  // namespace vistrel::gui
