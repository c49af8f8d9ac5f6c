// Sections 2 to 4: output format, processing settings (with the posting-site
// rows) and options, each control bound to its option value.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/options/option_controls.h"
#include "gui/options/site_controls.h"
#include "gui/widgets/bindings.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/layout_parts.h"
#include "gui/widgets/wrapping_row.h"

namespace vistrel::gui {
namespace {

const QColor HINT_GREY(0x66, 0x66, 0x66);
// Rows of a section sit close together, so that the whole left column fits the
// window's minimum height.
constexpr int ROW_SPACING = 2;

// The layout is installed on the group, which then owns it, so callers only add their rows to the
// returned column.
QVBoxLayout* group_column(QGroupBox* group) {
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(ROW_SPACING);
  return column;
}

// A row of its own: a widget, so that it can be hidden and shown in its place,
// and so that its radio buttons form a group of their own.
QWidget* row_widget(QWidget* parent, const char* name = nullptr) {
  auto* row = new QWidget(parent);
  if (name) row->setObjectName(name);
  layout::hbox(row);
  return row;
}

// The cast is unchecked: pass only widgets made by row_widget, which gives them their horizontal
// layout.
QHBoxLayout* row_layout(QWidget* row) { return static_cast<QHBoxLayout*>(row->layout()); }

// The parent must come from row_widget, because the button is appended to that row's layout.
// Callers with text choices name the type, as in radio<std::string>: a literal such as "jpg" would
// not deduce to the same type as the observable's.
template <class T>
QRadioButton* radio(QWidget* parent, const QString& text, Observable<T>& value, T choice, const char* name = nullptr) {
  auto* button = new QRadioButton(text, parent);
  if (name) button->setObjectName(name);
  bind_radio(button, value, choice);
  row_layout(parent)->addWidget(button);
  return button;
}

}  // namespace

// Builds the row of format buttons and, below it, a container whose contents depend on the format.
// The widgets are recorded in format_widgets_, where the update handlers find them, while Qt's
// parent chain owns them.
QGroupBox* OptionControls::build_output_group(QWidget* parent) {
  OutputFormatWidgets& w = format_widgets_;
  OptionValues& v = values_;
  const Translator& tr = translator_;
  auto* group = section_group(parent, text_of(tr, "label.section_output", "2. 出力形式設定"));
  group->setObjectName("output_group");
  QVBoxLayout* column = group_column(group);

  QWidget* formats = row_widget(group, "output_format_row");
  row_layout(formats)->addWidget(layout::label(formats, text_of(tr, "label.output_format", "出力形式:")));
  w.output_radio_jpg = radio<std::string>(formats, text_of(tr, "radio.jpg", "JPG"), v.output_format, "jpg",
                                          "output_radio_jpg");
  w.output_radio_png = radio<std::string>(formats, text_of(tr, "radio.png", "PNG"), v.output_format, "png",
                                          "output_radio_png");
  // The gap sets the two still formats apart from the two animated ones.
  row_layout(formats)->addSpacing(20);
  w.output_radio_gif = radio<std::string>(formats, text_of(tr, "radio.gif", "GIFアニメ"), v.output_format, "gif",
                                          "output_radio_gif");
  w.output_radio_webp = radio<std::string>(formats, text_of(tr, "radio.webp", "WebPアニメ"), v.output_format,
                                           "webp", "output_radio_webp");
  row_layout(formats)->addStretch(1);
  column->addWidget(formats);

  w.output_detail_label =
      layout::label(group, text_of(tr, "label.output_detail_settings", "出力詳細設定:"), "output_detail_label");
  column->addWidget(w.output_detail_label);
  auto* details = new QWidget(group);
  details->setObjectName("output_options_container");
  auto* details_grid = new QGridLayout(details);
  details_grid->setContentsMargins(0, 0, 0, 0);
  details_grid->setHorizontalSpacing(6);
  details_grid->setVerticalSpacing(0);
  // Column 1 takes the spare width, so column 0 stays as narrow as its contents.
  details_grid->setColumnStretch(1, 1);
  column->addWidget(details);
  w.output_options_container = details;
  // Called only now because the method reaches the container through format_widgets_, which has to
  // be filled in first.
  refresh_output_options();
  return group;
}

// Stacks the method, the site rows, the unit, the interval and the quick buttons. The last three
// are kept as whole row widgets in processing_widgets_, so that update_output_format_controls can
// hide them together when the chosen method has no use for an interval.
QGroupBox* OptionControls::build_settings_group(QWidget* parent) {
  ProcessingWidgets& w = processing_widgets_;
  OptionValues& v = values_;
  const Translator& tr = translator_;
  auto* group = section_group(parent, text_of(tr, "label.section_settings", "3. 処理設定"));
  group->setObjectName("settings_group");
  QVBoxLayout* column = group_column(group);

  QWidget* methods = row_widget(group, "fps_mode_row");
  row_layout(methods)->addWidget(layout::label(methods, text_of(tr, "label.fps_mode", "処理方法:")));
  // The method is stored as a number: 0 is the normal one, -1 fits the output to the posting site
  // and -2 takes the final frame only. The option rules receive the same numbers through
  // current_state.
  w.fps_radio_default =
      radio<int>(methods, text_of(tr, "radiobutton.fps_default", "通常"), v.fps_mode, 0, "fps_radio_default");
  w.fps_radio_site = radio<int>(methods, text_of(tr, "radiobutton.fps_site_optimize", "投稿先に最適化"), v.fps_mode,
                                -1, "fps_radio_site");
  w.fps_radio_final = radio<int>(methods, text_of(tr, "radiobutton.fps_final_frame", "最終フレームのみ"),
                                 v.fps_mode, -2, "fps_radio_final");
  auto* final_hint = layout::label(
      methods, text_of(tr, "hint.final_frame_still_only", "（静止画出力時のみ選択できます）"), "final_frame_hint_label");
  final_hint->setFont(fonts_.small);
  layout::set_text_colour(final_hint, HINT_GREY);
  // At the window's minimum width the hint takes two short lines rather than
  // widening the column.
  final_hint->setWordWrap(true);
  final_hint->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Stays hidden until update_output_format_controls finds that the final frame method is not
  // available; the hint is shown exactly while that button is disabled.
  final_hint->hide();
  row_layout(methods)->addWidget(final_hint);
  row_layout(methods)->addStretch(1);
  column->addWidget(methods);
  w.final_frame_hint_label = final_hint;

  // These rows belong to the site controls, which also show and hide them; this section only gives
  // them their place between the method and the interval.
  column->addWidget(site_.build_site_options(group));

  QWidget* unit = row_widget(group, "unit_frame");
  w.unit_label = layout::label(unit, text_of(tr, "label.output_mode", "抽出単位:"), "unit_label");
  row_layout(unit)->addWidget(w.unit_label);
  w.unit_radio_frame = radio<std::string>(unit, text_of(tr, "radiobutton.interval_frame", "フレーム単位"),
                                          v.interval_unit, "frame", "unit_radio_frame");
  w.unit_radio_time = radio<std::string>(unit, text_of(tr, "radiobutton.interval_time", "時間単位"),
                                         v.interval_unit, "time", "unit_radio_time");
  row_layout(unit)->addStretch(1);
  column->addWidget(unit);
  w.unit_frame = unit;

  QWidget* interval = row_widget(group, "interval_frame");
  w.interval_label = layout::label(interval, text_of(tr, "label.interval", "抽出間隔:"), "interval_label");
  row_layout(interval)->addWidget(w.interval_label);
  w.interval_entry = layout::entry(interval, 8, "interval_entry");
  // The quick buttons further down write to this same value, so there is one interval whichever
  // way it is entered.
  bind_entry(w.interval_entry, v.frame_interval_value);
  row_layout(interval)->addWidget(w.interval_entry);
  // This is the wording for the frame unit only. on_interval_unit_change replaces it with the text
  // the plan gives for the unit in force.
  w.interval_unit_label =
      layout::label(interval, text_of(tr, "label.unit_frames", "フレームごと"), "interval_unit_label");
  row_layout(interval)->addWidget(w.interval_unit_label);
  // Empty for now: update_interval_info supplies both the text and its colour, since they depend
  // on the current plan.
  w.interval_info_label = layout::label(interval, QString(), "interval_info_label");
  row_layout(interval)->addWidget(w.interval_info_label);
  row_layout(interval)->addStretch(1);
  column->addWidget(interval);
  w.interval_frame = interval;

  QWidget* quick = row_widget(group, "quick_frame");
  row_layout(quick)->addWidget(layout::label(quick, text_of(tr, "label.quick_presets", "クイック設定:")));
  // Each entry names the ProcessingWidgets member that is to hold its button, so one loop can
  // build the buttons and still leave each reachable by name.
  const struct {
    std::string_view key, japanese;
    double seconds;
    const char* name;
    QPointer<QPushButton> ProcessingWidgets::*field;
  } presets[] = {
      {"button.quick_half", "0.5秒", 0.5, "quick_btn_05", &ProcessingWidgets::quick_btn_05},
      {"button.quick_one", "1秒", 1, "quick_btn_1", &ProcessingWidgets::quick_btn_1},
      {"button.quick_two", "2秒", 2, "quick_btn_2", &ProcessingWidgets::quick_btn_2},
      {"button.quick_five", "5秒", 5, "quick_btn_5", &ProcessingWidgets::quick_btn_5},
  };
  for (const auto& preset : presets) {
    QPushButton* button = layout::button(quick, text_of(tr, preset.key, preset.japanese), 8, preset.name);
    // The lambda takes its own copy of the number, because the table is a local and is gone by the
    // time a button is clicked.
    const double seconds = preset.seconds;
    // The group is the connection's context object, so the connection ends when the group is
    // destroyed. The lambda uses this object, which has to live at least as long.
    QObject::connect(button, &QPushButton::clicked, group,
                     [this, seconds] { set_frame_interval_from_seconds(seconds); });
    row_layout(quick)->addWidget(button);
    // Writes through the pointer to member: for the 0.5 second entry this sets w.quick_btn_05.
    w.*preset.field = button;
  }
  row_layout(quick)->addStretch(1);
  column->addWidget(quick);
  w.quick_frame = quick;
  return group;
}

// Builds two rows that are shown from the start and a third, for animation formats, that begins
// hidden. Each check box, field and slider is bound to its option value here; which of them are
// enabled or visible is decided later by the update handlers.
QGroupBox* OptionControls::build_options_group(QWidget* parent) {
  OptionsWidgets& w = options_widgets_;
  OptionValues& v = values_;
  const Translator& tr = translator_;
  auto* group = section_group(parent, text_of(tr, "label.section_options", "4. オプション"));
  group->setObjectName("options_group");
  QVBoxLayout* column = group_column(group);

  QWidget* first = row_widget(group);
  w.remove_duplicates_check = new QCheckBox(text_of(tr, "label.duplicate_removal", "重複画像を自動削除"), first);
  w.remove_duplicates_check->setObjectName("remove_duplicates_check");
  bind_check(w.remove_duplicates_check, v.remove_duplicates_var);
  row_layout(first)->addWidget(w.remove_duplicates_check);
  // The caption, the field and the hint are direct children of this frame. toggle_threshold_entry
  // relies on that: it searches only the direct children for the labels it greys, so a label
  // wrapped in another widget would be missed.
  QWidget* threshold = row_widget(first, "threshold_frame");
  row_layout(threshold)->addWidget(
      layout::label(threshold, text_of(tr, "label.similarity_threshold", "類似度しきい値:")));
  w.threshold_entry = layout::entry(threshold, 5, "threshold_entry");
  bind_int_entry(w.threshold_entry, v.similarity_threshold, 5);
  w.threshold_entry->setToolTip(text_of(tr, "tooltip.similarity_threshold",
                                        "重複とみなす画像の違いの大きさです。0は完全に同じ画像だけを削除し、"
                                        "大きいほど似た画像も削除します。"));
  row_layout(threshold)->addWidget(w.threshold_entry);
  row_layout(threshold)->addWidget(layout::label(threshold, text_of(tr, "label.threshold_hint", "(0=完全一致)")));
  row_layout(first)->addWidget(threshold);
  row_layout(first)->addStretch(1);
  column->addWidget(first);
  w.threshold_frame = threshold;

  QWidget* second = row_widget(group);
  w.use_video_name_check = new QCheckBox(text_of(tr, "checkbox.use_video_name", "出力名を入力名に合わせる"), second);
  w.use_video_name_check->setObjectName("use_video_name_check");
  bind_check(w.use_video_name_check, v.use_video_name);
  row_layout(second)->addWidget(w.use_video_name_check);
  row_layout(second)->addSpacing(20);
  // Only the choice is bound here. Whether the box can be used depends on the manual crops, and
  // _refresh_auto_crop_letterbox_state sets that without altering the choice.
  w.auto_crop_letterbox_checkbutton =
      new QCheckBox(text_of(tr, "checkbox.auto_crop_letterbox", "黒帯を自動削除"), second);
  w.auto_crop_letterbox_checkbutton->setObjectName("auto_crop_letterbox_checkbutton");
  bind_check(w.auto_crop_letterbox_checkbutton, v.auto_crop_letterbox);
  row_layout(second)->addWidget(w.auto_crop_letterbox_checkbutton);
  row_layout(second)->addStretch(1);
  column->addWidget(second);

  // The transparency threshold goes 20 px right of the pause option when the
  // line has room for both, as on a wide window; otherwise under it.
  auto* animation = new WrappingRow(group, 20, ROW_SPACING);
  animation->setObjectName("animation_options_row");
  QWidget* pause = row_widget(animation, "animation_pause_option_frame");
  w.pause_after_animation_check = new QCheckBox(
      text_of(tr, "checkbox.pause_after_animation", "中間ファイル作成後、一時停止する（中間ファイルを加工可能）"), pause);
  w.pause_after_animation_check->setObjectName("pause_after_animation_check");
  bind_check(w.pause_after_animation_check, v.pause_after_animation);
  row_layout(pause)->addWidget(w.pause_after_animation_check);
  QWidget* alpha = row_widget(animation, "gif_alpha_option_frame");
  row_layout(alpha)->addWidget(layout::label(alpha, text_of(tr, "label.gif_alpha_threshold", "透明化しきい値:")));
  w.gif_alpha_threshold_scale = new QSlider(Qt::Horizontal, alpha);
  w.gif_alpha_threshold_scale->setObjectName("gif_alpha_threshold_scale");
  // The same limits as in update_gif_alpha_threshold_label, and the two must change together: a
  // slider that went to 255 would have its value pulled back to 254 when the label is updated.
  w.gif_alpha_threshold_scale->setRange(0, 254);
  w.gif_alpha_threshold_scale->setToolTip(text_of(tr, "tooltip.gif_alpha_threshold",
                                                  "不透明度がこの値以下の画素はGIFで透明になり、それより大きい画素は不透明になります。"));
  w.gif_alpha_threshold_scale->setSingleStep(1);
  w.gif_alpha_threshold_scale->setFixedWidth(170);
  bind_slider(w.gif_alpha_threshold_scale, v.gif_alpha_threshold);
  row_layout(alpha)->addWidget(w.gif_alpha_threshold_scale);
  w.gif_alpha_threshold_value_label = layout::label(alpha, QString(), "gif_alpha_threshold_value_label");
  // The numbers in the text grow from one digit to three as the slider moves; the reserved width
  // keeps short texts from shrinking the label.
  w.gif_alpha_threshold_value_label->setMinimumWidth(layout::chars_width(w.gif_alpha_threshold_value_label, 32));
  row_layout(alpha)->addWidget(w.gif_alpha_threshold_value_label);
  // The pause option is the part that comes first, on the left or on top; the transparency
  // threshold follows it.
  animation->set_parts(pause, alpha);
  // Hidden until update_animation_option_visibility finds that the plan wants the row, so it does
  // not flash up for a still format.
  animation->hide();
  column->addWidget(animation);
  w.animation_options_row = animation;
  w.animation_pause_option_frame = pause;
  w.gif_alpha_option_frame = alpha;
  return group;
}

// Builds the site rows as one widget and leaves its placing to the caller. It uses the row helpers
// from this file's unnamed namespace, so it cannot move to another source file without them.
QWidget* SiteControls::build_site_options(QWidget* parent) {
  SiteWidgets& w = widgets_;
  OptionValues& v = values_;
  const Translator& tr = translator_;
  // The preset, its notice and the manual limits.
  auto* site = new QWidget(parent);
  site->setObjectName("site_options_frame");
  QVBoxLayout* site_column = layout::vbox(site, ROW_SPACING);
  QWidget* preset_row = row_widget(site);
  row_layout(preset_row)->addWidget(layout::label(preset_row, text_of(tr, "label.site_preset", "対象サイト:")));
  auto* combo = new QComboBox(preset_row);
  combo->setObjectName("site_preset_combo");
  combo->setToolTip(text_of(tr, "tooltip.site_preset",
                            "出力を、このサイトのファイルサイズ・画像サイズ・フレーム数の制限に合わせます。"));
  layout::set_width_in_chars(combo, 30);
  combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The stretch gives the combo box the width the caption leaves over.
  row_layout(preset_row)->addWidget(combo, 1);
  site_column->addWidget(preset_row);
  auto* notice = layout::label(site, QString(), "output_notice_label");
  notice->setFont(fonts_.small);
  notice->setWordWrap(true);
  notice->hide();
  site_column->addWidget(notice);
  auto* manual = new QWidget(site);
  manual->setObjectName("manual_site_frame");
  auto* manual_grid = new QGridLayout(manual);
  manual_grid->setContentsMargins(0, 0, 0, 0);
  manual_grid->setHorizontalSpacing(6);
  manual_grid->setVerticalSpacing(ROW_SPACING);
  // The table is local, but its pointers lead to observables inside values_, so the bindings made
  // from them do not depend on the table afterwards.
  const struct {
    std::string_view key, japanese;
    Observable<std::string>* value;
    const char* name;
  } limits[] = {
      {"label.manual_frame_limit", "フレーム数上限:", &v.manual_frame_limit, "manual_frame_limit_entry"},
      {"label.manual_size_limit", "合計サイズ上限(MB):", &v.manual_size_limit, "manual_size_limit_entry"},
      {"label.manual_max_width", "最大幅(px):", &v.manual_max_width, "manual_max_width_entry"},
      {"label.manual_max_height", "最大高さ(px):", &v.manual_max_height, "manual_max_height_entry"},
  };
  // Two limits share a line, each with one column for the caption and one for the field. For i = 3
  // the row is 1 and col is 2, so the caption goes into column 2 and the field into column 3. The
  // bound has to match the number of table entries.
  for (int i = 0; i < 4; ++i) {
    const int row = i / 2;
    const int col = (i % 2) * 2;
    manual_grid->addWidget(layout::label(manual, text_of(tr, limits[i].key, limits[i].japanese)), row, col);
    QLineEdit* entry = layout::entry(manual, 8, limits[i].name);
    bind_entry(entry, *limits[i].value);
    manual_grid->addWidget(entry, row, col + 1);
  }
  // Columns 0 to 3 are taken by captions and fields; the empty fifth column absorbs the spare
  // width and keeps them together on the left.
  manual_grid->setColumnStretch(4, 1);
  manual->hide();
  site_column->addWidget(manual);
  // Both this frame and the manual limits inside it start hidden. show_site_rows receives a
  // separate flag for each, since the limits matter only for a manually described site.
  site->hide();
  w.site_options_frame = site;
  w.site_preset_combo = combo;
  w.output_notice_label = notice;
  w.manual_site_frame = manual;
  // The order matters: the list is refreshed once widgets_ holds the combo box, and the box is
  // bound only afterwards, so that the stored site can be matched against the entries.
  refresh_site_preset_options();
  bind_combo(combo, v.site_preset_display);
  // Qt emits activated only when the user picks an entry, not when code changes the index, so
  // refreshing the list or writing the bound value does not count as a selection.
  QObject::connect(combo, &QComboBox::activated, site, [this] { on_site_preset_selected(); });

  return site;
}

}  // namespace vistrel::gui
