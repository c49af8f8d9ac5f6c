// Section 1: the input list with its buttons, the crop and trim status and the output folder.
#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/platform/paths.h"
#include "gui/inputs/input_controls.h"
#include "gui/inputs/input_drop_zone.h"
#include "gui/inputs/input_list_box.h"
#include "gui/widgets/elided_path_label.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/layout_parts.h"
#include "gui/widgets/qt_text.h"

namespace vistrel::gui {

// Creates the widgets of the section, connects them to this object's methods and stores them in
// widgets_, which the refresh methods and DragAndDrop read. The connections use the group as
// context and end with it, but their lambdas capture this object, so it must outlive the group.
QGroupBox* InputListControls::build_file_group(QWidget* parent) {
  FileSectionWidgets& w = widgets_;
  const Translator& tr = translator_;
  auto* group = section_group(parent, text_of(tr, "label.section_files", "1. ファイルとフォルダの選択"));
  group->setObjectName("file_group");
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(2);

  auto* zone = new InputDropZone(group);
  zone->setObjectName("list_area");
  auto* list = new InputListBox(zone);
  list->setObjectName("video_listbox");
  {
    // White is set for the disabled state too, so the list does not turn grey during a run.
    // DragAndDrop goes back to the same white when a drag ends, so both places must change
    // together.
    QPalette palette = list->palette();
    for (auto state : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      palette.setColor(state, QPalette::Base, Qt::white);
    list->setPalette(palette);
  }
  list->verticalScrollBar()->setObjectName("list_scrollbar");
  // The list takes the height the window has to spare.
  zone->column()->addWidget(list, 1);
  // The zone is the only item here with a stretch factor, so extra window height goes to it and
  // the rows below keep theirs.
  column->addWidget(zone, 1);
  w.list_area = zone;
  w.video_listbox = list;
  w.list_scrollbar = list->verticalScrollBar();

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  // The leading stretch takes the spare width and pushes the buttons to the right edge.
  buttons->addStretch(1);
  auto* add_videos = layout::button(group, text_of(tr, "button.add_videos", "動画を追加"), 0, "add_videos_button");
  auto* add_images = layout::button(group, text_of(tr, "button.add_images", "画像を追加"), 0, "add_images_button");
  auto* remove = layout::button(group, text_of(tr, "button.clear_selection", "選択を削除"), 0, "clear_selection_button");
  auto* clear = layout::button(group, text_of(tr, "button.clear_all", "すべてクリア"), 0, "clear_all_button");
  auto* crop = layout::button(group, text_of(tr, "button.crop_settings", "クロップ設定..."), 0, "crop_settings_button");
  auto* trim = layout::button(group, text_of(tr, "button.trim_settings", "トリム..."), 0, "trim_settings_button");
  crop->setToolTip(text_of(tr, "tooltip.crop_settings", "入力ごと、または全ファイルに、残す画像の範囲を描いて指定します。"));
  trim->setToolTip(text_of(tr, "tooltip.trim_settings", "入力ごとに使う部分の開始点と終了点を指定します。"));
  buttons->addWidget(add_videos);
  buttons->addWidget(add_images);
  buttons->addWidget(layout::vertical_separator(group));
  buttons->addWidget(remove);
  buttons->addWidget(clear);
  buttons->addWidget(layout::vertical_separator(group));
  buttons->addWidget(crop);
  buttons->addWidget(trim);
  column->addLayout(buttons);
  QObject::connect(add_videos, &QPushButton::clicked, group, [this] { select_videos(); });
  QObject::connect(add_images, &QPushButton::clicked, group, [this] { select_images(); });
  QObject::connect(remove, &QPushButton::clicked, group, [this] { remove_selected_inputs(); });
  QObject::connect(clear, &QPushButton::clicked, group, [this] { clear_videos(); });
  // The keys desktop users expect: Delete removes the selected inputs, the
  // standard Open key (Ctrl+O) adds videos. Each acts only while its button
  // may be used, so a run blocks them as it blocks the buttons.
  auto* delete_key = new QShortcut(QKeySequence::Delete, list, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  QObject::connect(delete_key, &QShortcut::activated, group, [this, remove] {
    // A shortcut does not know about the button, so its state is asked at each key press;
    // disabling the button is enough to block the key.
    if (remove->isEnabled()) remove_selected_inputs();
  });
  // Unlike Delete, this key works from anywhere in the window, whichever widget has the focus.
  auto* open_key = new QShortcut(QKeySequence::Open, group, nullptr, nullptr, Qt::WindowShortcut);
  QObject::connect(open_key, &QShortcut::activated, group, [this, add_videos] {
    if (add_videos->isEnabled()) select_videos();
  });
  // Crop Settings and Trim open their dialogs; the window connects them to their parts.
  w.add_videos_button = add_videos;
  // From here on the refresh methods can reach the buttons; they test the crop and trim buttons
  // for null, so a refresh before this point skips them.
  w.add_images_button = add_images;
  w.clear_selection_button = remove;
  w.clear_all_button = clear;
  w.crop_settings_button = crop;
  w.trim_settings_button = trim;

  // The two statuses share one line, so the list keeps its height.
  auto* status_row = new QHBoxLayout;
  status_row->setSpacing(16);
  // Both status labels start empty. Their text comes from _refresh_manual_crop_status and
  // _refresh_trim_status, which a refresh of the list box also runs.
  auto* crop_status = layout::label(group, QString(), "manual_crop_status_label");
  crop_status->setFont(fonts_.small);
  auto* trim_status = layout::label(group, QString(), "trim_status_label");
  trim_status->setFont(fonts_.small);
  status_row->addWidget(crop_status);
  status_row->addWidget(trim_status);
  status_row->addStretch(1);
  column->addLayout(status_row);
  w.manual_crop_status_label = crop_status;
  w.trim_status_label = trim_status;

  // The spacer comes on top of the column's own spacing: 10 - 2 = 8 extra pixels plus the usual 2
  // make a gap of 10.
  column->addSpacing(10 - column->spacing());
  column->addWidget(layout::label(group, text_of(tr, "label.output_folder", "出力先フォルダ:")));
  auto* folder_row = new QHBoxLayout;
  folder_row->setSpacing(6);
  auto* folder = new ElidedPathLabel(group);
  folder->setObjectName("output_label");
  // Shows the folder known at build time; later changes reach the label through
  // _refresh_output_folder_label, which sets text and colour the same way.
  folder->set_path_text(qt_text(path_text(output_folder_.output_folder())));
  layout::set_text_colour(folder, Qt::black);
  // With stretch 1 the path takes the width the two buttons leave.
  folder_row->addWidget(folder, 1);
  auto* open = layout::button(group, text_of(tr, "button.open_folder", "フォルダを開く"), 14,
                              "output_folder_open_button");
  auto* choose = layout::button(group, text_of(tr, "button.select_folder", "フォルダを選択"), 14,
                                "select_folder_button");
  folder_row->addWidget(open);
  folder_row->addWidget(choose);
  column->addLayout(folder_row);
  // Opening the folder changes no state and checks no lock, which is why this button can stay
  // usable during a run; select_output_folder does check.
  QObject::connect(open, &QPushButton::clicked, group, [this] { open_current_output_folder(); });
  QObject::connect(choose, &QPushButton::clicked, group, [this] { select_output_folder(); });
  w.output_label = folder;
  w.output_folder_open_button = open;
  w.select_folder_button = choose;
  return group;
}

}  // namespace vistrel::gui
