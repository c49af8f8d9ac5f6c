// The output result group: preview canvas, playback controls (hidden until an
// animation is shown) and the information line with its open button.
#include <QGridLayout>

#include "gui/preview/output_result_pane.h"
#include "gui/preview/output_result_seek_slider.h"
#include "gui/widgets/bindings.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/layout_parts.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/separated_text_label.h"

namespace vistrel::gui {

// Creates the widgets, connects them to the pane's handlers and stores them in widgets_. Qt's
// parent links own them, so deleting the group deletes them all. The callbacks capture this, so
// the pane must live as long as the group can still send events. Row 0 alone has a stretch, which
// gives the canvas the spare height.
QGroupBox* OutputResultPane::build_output_result_group(QWidget* parent) {
  OutputResultWidgets& w = widgets_;
  const Translator& tr = translator_;
  auto* group = section_group(parent, text_of(tr, "frame.output_result", "出力結果"));
  group->setObjectName("output_result_group");
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(10, 10, 10, 10);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(0, 1);

  auto* canvas = new OutputResultCanvas(group);
  canvas->setObjectName("output_result_canvas");
  // The canvas paints a ready-made picture at a fixed offset and does no scaling, so a new size
  // needs a redraw from the pane.
  canvas->on_resized = [this] { _redraw_output_result_preview(); };
  grid->addWidget(canvas, 0, 0, 1, 2);
  w.output_result_canvas = canvas;

  auto* controls = new QWidget(group);
  controls->setObjectName("output_result_controls_frame");
  auto* row = layout::hbox(controls);
  auto* play = layout::button(controls, text_of(tr, "button.output_result_pause", "停止"), 8,
                              "output_result_play_button");
  // With the button as the context object, the connection ends when the button is destroyed.
  QObject::connect(play, &QPushButton::clicked, play, [this] { toggle_output_result_playback(); });
  row->addWidget(play);
  auto* seek = new OutputResultSeekSlider(controls);
  seek->setObjectName("output_result_seek_scale");
  // A range of 0 to 0 leaves one position, so the slider cannot be moved until a wider range is
  // set.
  seek->setRange(0, 0);
  bind_slider(seek, output_result_seek_var);
  seek->on_press = [this] { _on_output_result_seek_press(); };
  seek->on_release = [this] { _on_output_result_seek_release(); };
  // The observer sits on the variable, not on the slider, so a change made in code can reach the
  // drag handler as well as one made by the user.
  output_result_seek_var.observe([this] { _on_output_result_seek_drag(); });
  row->addWidget(seek, 1);
  // Uses the translated position pattern with zeros, which gives "0/0" with the fallback text.
  const std::string no_position =
      tr.tr("label.output_result_frame_position", "{current}/{total}", {{"current", 0}, {"total", 0}});
  auto* position = layout::label(controls, qt_text(no_position), "output_result_frame_label");
  position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Room for ten characters keeps the slider's length steady while the text grows, for example
  // from "9/120" to "120/120".
  position->setMinimumWidth(layout::chars_width(position, 10));
  row->addWidget(position);
  // Hiding the frame hides every control in it, and the grid gives a hidden widget no space, so
  // the canvas gets that height.
  controls->hide();
  grid->addWidget(controls, 1, 0, 1, 2);
  w.output_result_controls_frame = controls;
  w.output_result_play_button = play;
  w.output_result_seek_scale = seek;
  w.output_result_frame_label = position;

  // The information line takes the width the button leaves, at every size,
  // and breaks only between its values.
  auto* info = new SeparatedTextLabel(group);
  info->setObjectName("output_result_info_label");
  info->setText(text_of(tr, "label.output_result_empty", "処理完了後に出力結果を表示します。"));
  info->setFont(fonts_.small);
  grid->addWidget(info, 2, 0);
  auto* open = layout::button(group, text_of(tr, "button.open_output_result_folder", "開く"), 8,
                              "output_result_open_button");
  // Eight characters wide, never more: the extra width is the text's.
  open->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  open->setToolTip(text_of(tr, "tooltip.open_output_result_folder",
                           "ここに表示している出力ファイルのあるフォルダをファイルマネージャーで開きます。"));
  // Starts disabled, as no output is shown yet whose folder could be opened.
  open->setEnabled(false);
  QObject::connect(open, &QPushButton::clicked, group, [this] { open_output_result_folder(); });
  grid->addWidget(open, 2, 1);
  w.output_result_info_label = info;
  w.output_result_open_button = open;
  return group;
}

}  // namespace vistrel::gui
