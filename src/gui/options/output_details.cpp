// The per-format detail controls: rebuilt for the selected output format.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <vector>

#include "gui/options/control_values.h"
#include "gui/options/option_controls.h"
#include "gui/widgets/bindings.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/qt_text.h"

namespace vistrel::gui {
namespace {

// Pointers to the observables that one format's controls edit. A still format sets only choice and
// leaves the rest null, so the frame-rate row may be built only for a format that fills all four.
// spinbox is a pointer to member: it picks the field of OutputFormatWidgets that holds the
// format's spin box.
struct FormatValues {
  Observable<std::string>* choice = nullptr;
  Observable<std::string>* fps_mode = nullptr;
  Observable<int>* fps_value = nullptr;
  QPointer<QSpinBox> OutputFormatWidgets::*spinbox = nullptr;
};

// The returned pointers refer into v and are valid only while it lives.
FormatValues values_of(OptionValues& v, OutputFormat format) {
  switch (format) {
    case OutputFormat::jpg:
      return {&v.jpg_quality_value};
    case OutputFormat::png:
      return {&v.png_compression_value};
    case OutputFormat::gif:
      return {&v.gif_color_choice, &v.gif_fps_mode, &v.gif_fps_value, &OutputFormatWidgets::gif_fps_spinbox};
    case OutputFormat::webp:
      return {&v.webp_quality_choice, &v.webp_fps_mode, &v.webp_fps_value, &OutputFormatWidgets::webp_fps_spinbox};
  }
  return {};
}

// takeAt(0) hands over the layout item but not its widget, which still belongs to the container,
// so both are deleted. Deleting a row widget takes the controls inside it along. The remaining
// items move down after each take, so index 0 reaches them all, and null ends the loop.
void clear_grid(QGridLayout* grid) {
  while (QLayoutItem* item = grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

}  // namespace

// Removes the old detail controls and builds new ones from the current plan: the label and choice
// go in grid row 0, the optional frame-rate controls in row 2, with row 1 as a gap. The values
// live in the observables, so they outlast the widgets. Without a container nothing happens; a
// container must already have a QGridLayout, as the cast does not check.
void OptionControls::refresh_output_options() {
  OutputFormatWidgets& w = format_widgets_;
  QWidget* container = w.output_options_container;
  if (!container) return;
  auto* grid = static_cast<QGridLayout*>(container->layout());
  clear_grid(grid);
  // A format without a frame-rate row leaves these null, and the state updates then skip them.
  w.gif_fps_spinbox = nullptr;
  w.webp_fps_spinbox = nullptr;
  w.frame_rate_modes = nullptr;
  w.keep_clip_length_check = nullptr;

  const OptionControlPlan p = plan();
  OptionValues& v = values_;
  const Translator& tr = translator_;
  auto text = [&](const MessageRef& m) { return qt_text(tr.tr(m.key, m.japanese)); };
  std::vector<QWidget*> focus_order;

  const OutputDetails& d = p.details;
  const OutputFormat format = selected_output_format();
  const FormatValues values = values_of(v, format);

  grid->addWidget(layout::label(container, text(d.label)), 0, 0);
  auto* row = new QWidget(container);
  auto* row_layout = layout::hbox(row);
  // Runs before the combo is filled and bound, so the binding starts from the value this step
  // leaves.
  _ensure_string_choice(*values.choice, d.choices, d.default_choice);
  auto* combo = new QComboBox(row);
  for (const auto& choice : d.choices) combo->addItem(qt_text(choice));
  layout::set_width_in_chars(combo, 6);
  bind_combo(combo, *values.choice);
  if (format == OutputFormat::gif)
    combo->setToolTip(text({"tooltip.gif_colors",
                            "1フレームに使う色の数です。少ないほどファイルが小さくなります。「自動」は色数を自動で選びます。"}));
  else if (format == OutputFormat::webp)
    combo->setToolTip(text({"tooltip.webp_quality",
                            "圧縮の品質です。低いほどファイルが小さくなります。「自動」は品質を自動で選びます。"}));
  row_layout->addWidget(combo);
  focus_order.push_back(combo);
  if (d.hint) {
    QLabel* hint = layout::label(row, text(*d.hint));
    if (d.hint_small) hint->setFont(fonts_.small);
    row_layout->addWidget(hint);
  }
  if (format == OutputFormat::gif) {
    row_layout->addSpacing(16);
    auto* changes = new QCheckBox(text({"checkbox.gif_changes_only", "変化した部分だけ描く"}), row);
    changes->setObjectName("gif_changes_only_check");
    changes->setToolTip(text({"tooltip.gif_changes_only",
                              "2枚目以降のフレームは前のフレームから変わった画素だけを描きます。動きの少ない動画ほどファイルが"
                              "小さく、きれいになります。オフにすると毎フレームを全体で描きます。"}));
    bind_check(changes, v.gif_changes_only);
    row_layout->addWidget(changes);
    focus_order.push_back(changes);
  }
  row_layout->addStretch(1);
  grid->addWidget(row, 0, 1);

  if (d.frame_rate_row) {
    grid->setRowMinimumHeight(1, 6);
    grid->addWidget(layout::label(container, text({"label.frame_rate", "フレームレート:"})), 2, 0);
    auto* fps_row = new QWidget(container);
    auto* fps_layout = layout::hbox(fps_row);
    if (d.frame_rate_fixed_custom) {
      // There are no mode buttons in this case, so the mode is set here. It replaces a stored
      // "auto", with which update_frame_rate_spinbox would keep the spin box disabled.
      values.fps_mode->set("custom");
      fps_layout->addWidget(layout::label(fps_row, text({"option.custom", "指定"})));
    } else {
      auto* modes = new QWidget(fps_row);  // its own parent keeps the pair exclusive
      auto* modes_layout = layout::hbox(modes);
      auto* auto_radio = new QRadioButton(text({"option.auto", "自動"}), modes);
      auto* custom_radio = new QRadioButton(text({"option.custom", "指定"}), modes);
      bind_radio(auto_radio, *values.fps_mode, "auto");
      bind_radio(custom_radio, *values.fps_mode, "custom");
      modes_layout->addWidget(auto_radio);
      modes_layout->addWidget(custom_radio);
      fps_layout->addWidget(modes);
      w.frame_rate_modes = modes;
      focus_order.push_back(auto_radio);
      focus_order.push_back(custom_radio);
    }
    // These bounds must match the spin box's range below. QSpinBox clamps a value outside its
    // range, so with different bounds the control and the observable could disagree.
    _ensure_int_range(*values.fps_value, 1, MANUAL_ANIMATION_MAX_FPS, 24);
    auto* spin = new QSpinBox(fps_row);
    spin->setRange(1, MANUAL_ANIMATION_MAX_FPS);
    spin->setSingleStep(1);
    spin->setAlignment(Qt::AlignCenter);
    layout::set_width_in_chars(spin, 5);
    bind_spin(spin, *values.fps_value);
    fps_layout->addWidget(spin);
    fps_layout->addWidget(layout::label(fps_row, QStringLiteral("fps")));
    fps_layout->addSpacing(16);
    auto* keep = new QCheckBox(text({"checkbox.keep_clip_length", "元の長さを保つ"}), fps_row);
    keep->setObjectName("keep_clip_length_check");
    keep->setToolTip(d.keep_length_enabled
                         ? text({"tooltip.keep_clip_length",
                                 "アニメーションを元の動画（トリム範囲）と同じ長さで再生します。サイズ調整で残したフレームが"
                                 "その時間を分け合います。オフ: フレームレートで再生するため、フレームを減らすと速く再生されます。"})
                         : text({"tooltip.keep_clip_length_images",
                                 "画像シーケンスには再生時間がないため、フレームレートで再生します。"}));
    bind_check(keep, v.keep_clip_length);
    fps_layout->addWidget(keep);
    fps_layout->addStretch(1);
    grid->addWidget(fps_row, 2, 1);
    // Goes to the selected format's own field: for gif that is gif_fps_spinbox, while
    // webp_fps_spinbox stays null and update_webp_fps_state changes nothing.
    w.*values.spinbox = spin;
    w.keep_clip_length_check = keep;
    focus_order.push_back(spin);
    focus_order.push_back(keep);
  }

  // The new controls join the keyboard order where they stand: after the format buttons.
  QWidget* previous = w.output_radio_webp;
  // Each step links one control to the one before it. For gif with mode buttons the order is the
  // webp format button, colour choice, changed-parts check, automatic, custom, spin box,
  // keep-length check.
  for (QWidget* widget : focus_order) {
    if (previous) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }

  // Comes last because it works through the widget pointers stored above; new Qt widgets start
  // enabled, whatever the plan says.
  update_keep_clip_length_state();
}

// The spin box needs both the "custom" mode and a plan that leaves the frame rate open. With
// "auto" it is disabled even if the plan allows a choice, and with "custom" it is disabled if the
// plan does not.
void OptionControls::update_frame_rate_spinbox(QSpinBox* spin, const std::string& fps_mode) {
  if (spin) spin->setEnabled(fps_mode == "custom" && plan().details.frame_rate_choice_enabled);
}

void OptionControls::update_gif_fps_state() {
  update_frame_rate_spinbox(format_widgets_.gif_fps_spinbox, values_.gif_fps_mode.get());
}

void OptionControls::update_webp_fps_state() {
  update_frame_rate_spinbox(format_widgets_.webp_fps_spinbox, values_.webp_fps_mode.get());
}

// Applies the plan's enabled states to the existing controls without rebuilding them. Disabling
// the modes widget disables both radio buttons inside it. Both formats are updated whichever is
// selected, since at most one of them has a spin box.
void OptionControls::update_keep_clip_length_state() {
  const OutputDetails details = plan().details;
  if (QCheckBox* keep = format_widgets_.keep_clip_length_check) keep->setEnabled(details.keep_length_enabled);
  if (QWidget* modes = format_widgets_.frame_rate_modes) modes->setEnabled(details.frame_rate_choice_enabled);
  update_gif_fps_state();
  update_webp_fps_state();
}

}  // namespace vistrel::gui
