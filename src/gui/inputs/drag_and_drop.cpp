/*
 * Connects the list area's drag events to the input list. Once set up, the drop zone calls back
 * here: entering and leaving only recolour the list box, while a drop has its paths read from the
 * mime data and passed to add_paths, which refuses them while the model is locked and otherwise
 * hands them on with four callbacks for videos, images and the two remembered folders. The widgets
 * belong to the input list controls, so their group has to be built before the setup runs.
 */
#include "gui/inputs/drag_and_drop.h"

#include <QUrl>

#include "core/inputs/drop_data.h"
#include "core/platform/paths.h"
#include "gui/inputs/input_drop_zone.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/qt_text.h"

namespace vistrel::gui {
namespace {

const QColor HOVER_BACKGROUND(0xE6, 0xF3, 0xFF);
const QColor HINT_GREY(0x66, 0x66, 0x66);

}  // namespace

void DragAndDrop::setup_drag_and_drop() {
  InputDropZone* zone = controls_.widgets().list_area;
  // The pointer is null until build_file_group has stored the zone; setup then does nothing and
  // has to be called again later.
  if (!zone) return;
#if QT_CONFIG(draganddrop)
  // The zone keeps these callbacks and they capture this object, so it must live at least as long
  // as the zone can receive drags.
  zone->on_drag_enter = [this] { on_drag_enter(); };
  zone->on_drag_leave = [this] { on_drag_leave(); };
  zone->on_drop = [this](const QMimeData* data) { on_drop(data); };
  add_drop_zone_hint();
#else
  add_basic_drop_hint();
#endif
}

void DragAndDrop::add_drop_zone_hint() {
  add_hint(qt_text(translator_.tr("hint.drag_drop", "💡 ここに動画・画像ファイルまたはフォルダをドラッグ&ドロップできます")));
}

void DragAndDrop::add_basic_drop_hint() {
  add_hint(qt_text(
      translator_.tr("hint.drag_drop_alt", "ファイル追加はボタン、またはフォルダのドラッグ&ドロップを使用してください")));
}

void DragAndDrop::add_hint(const QString& text) {
  InputDropZone* zone = controls_.widgets().list_area;
  auto* hint = layout::label(zone, text, "drop_hint_label");
  hint->setFont(fonts_.small);
  layout::set_text_colour(hint, HINT_GREY);
  // Index 0 puts the hint before the list box, which build_file_group has already added to this
  // column.
  zone->column()->insertWidget(0, hint);
}

void DragAndDrop::set_list_background(const QColor& colour) {
  QListWidget* list = controls_.widgets().video_listbox;
  if (!list) return;
  QPalette palette = list->palette();
  // All three groups are set because the window is often inactive while files are dragged from
  // another program, and the list box is disabled during a run.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) palette.setColor(group, QPalette::Base, colour);
  list->setPalette(palette);
}

void DragAndDrop::on_drag_enter() { set_list_background(HOVER_BACKGROUND); }

void DragAndDrop::on_drag_leave() { set_list_background(Qt::white); }

std::vector<std::string> DragAndDrop::dropped_paths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  // The text form is tried only when no local file came from the URLs: one local file and one web
  // link give just the file.
  if (paths.empty() && data->hasText()) paths = parse_drop_data(data->text().toStdString());
  return paths;
}

void DragAndDrop::on_drop(const QMimeData* data) {
  add_paths(dropped_paths(data));
  // Qt sends no leave event after a drop, so the hover colour is taken back here, also when
  // add_paths refused the paths.
  set_list_background(Qt::white);
}

void DragAndDrop::add_paths(const std::vector<std::string>& paths, AddedPathsOrigin origin) {
  // The zone still takes drops during a run, so the refusal and its log line come here, before any
  // path is looked at.
  if (!inputs_.accepts_changes()) {
    reporter_.log_message("log.processing_input_locked", "処理中は入力リストを変更できません。");
    return;
  }
  InputListControls& controls = controls_;
  // A command line's single line names the kind it added; a drop keeps the list's line too.
  const auto announcement = origin == AddedPathsOrigin::command_line
                                ? InputListControls::AddAnnouncement::left_to_caller
                                : InputListControls::AddAnnouncement::logged;
  const DropTargets targets{
      [&controls, announcement](const std::vector<std::string>& files) {
        return controls.add_videos_to_list(files, announcement);
      },
      [&controls, announcement](const std::vector<std::string>& files) {
        return controls.add_images_to_list(files, announcement);
      },
      [this](const std::string& folder) { inputs_.set_last_video_dir(path_from_text(folder)); },
      [this](const std::string& folder) { inputs_.set_last_image_dir(path_from_text(folder)); },
  };
  add_dropped_paths(paths, reporter_, targets, origin);
}

}  // namespace vistrel::gui
