// The main window's widgets: two columns (settings left, log and output right)
// in a 15 px main frame sharing extra width 5 : 3. Widgets that other parts
// address keep their names as fields and as Qt object names.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <string_view>

#include "gui/app/ui_reporter.h"

namespace vistrel::gui {

class VideoFrameExtractor;
class InputDropZone;
class ElidedPathLabel;
class OutputResultCanvas;

struct MainWindowWidgets {
  ReportingWidgets reporting;
  QPointer<QWidget> main_frame;
  QPointer<QVBoxLayout> left_column;
  QPointer<QVBoxLayout> right_column;
  QPointer<QGroupBox> log_group;

  // 1. Files and folder.
  QPointer<InputDropZone> list_area;  // the list box and its scroll bar, and the drop hint above them
  QPointer<QListWidget> video_listbox;
  QPointer<QScrollBar> list_scrollbar;
  QPointer<QPushButton> add_videos_button;
  QPointer<QPushButton> add_images_button;
  QPointer<QPushButton> clear_selection_button;
  QPointer<QPushButton> clear_all_button;
  QPointer<QPushButton> crop_settings_button;
  QPointer<QLabel> manual_crop_status_label;
  QPointer<ElidedPathLabel> output_label;
  QPointer<QPushButton> output_folder_open_button;
  QPointer<QPushButton> select_folder_button;

  // 2. Output format.
  QPointer<QRadioButton> output_radio_jpg;
  QPointer<QRadioButton> output_radio_png;
  QPointer<QRadioButton> output_radio_gif;
  QPointer<QRadioButton> output_radio_webp;
  QPointer<QLabel> output_detail_label;
  QPointer<QWidget> output_options_container;
  QPointer<QSpinBox> gif_fps_spinbox;   // present while the GIF details are shown
  QPointer<QSpinBox> webp_fps_spinbox;  // present while the WebP details are shown

  // 3. Processing.
  QPointer<QRadioButton> fps_radio_default;
  QPointer<QRadioButton> fps_radio_site;
  QPointer<QRadioButton> fps_radio_final;
  QPointer<QLabel> final_frame_hint_label;
  QPointer<QWidget> site_options_frame;
  QPointer<QComboBox> site_preset_combo;
  QPointer<QLabel> output_notice_label;
  QPointer<QWidget> manual_site_frame;
  QPointer<QWidget> unit_frame;
  QPointer<QLabel> unit_label;
  QPointer<QRadioButton> unit_radio_frame;
  QPointer<QRadioButton> unit_radio_time;
  QPointer<QWidget> interval_frame;
  QPointer<QLabel> interval_label;
  QPointer<QLineEdit> interval_entry;
  QPointer<QLabel> interval_unit_label;
  QPointer<QLabel> interval_info_label;
  QPointer<QWidget> quick_frame;
  QPointer<QPushButton> quick_btn_05;
  QPointer<QPushButton> quick_btn_1;
  QPointer<QPushButton> quick_btn_2;
  QPointer<QPushButton> quick_btn_5;

  // 4. Options.
  QPointer<QCheckBox> remove_duplicates_check;
  QPointer<QWidget> threshold_frame;
  QPointer<QLineEdit> threshold_entry;
  QPointer<QCheckBox> use_video_name_check;
  QPointer<QCheckBox> auto_crop_letterbox_checkbutton;
  QPointer<QWidget> animation_options_row;
  QPointer<QWidget> animation_pause_option_frame;
  QPointer<QCheckBox> pause_after_animation_check;
  QPointer<QWidget> gif_alpha_option_frame;
  QPointer<QSlider> gif_alpha_threshold_scale;
  QPointer<QLabel> gif_alpha_threshold_value_label;

  // Output result.
  QPointer<OutputResultCanvas> output_result_canvas;
  QPointer<QWidget> output_result_controls_frame;
  QPointer<QPushButton> output_result_play_button;
  QPointer<QSlider> output_result_seek_scale;
  QPointer<QLabel> output_result_frame_label;
  QPointer<QLabel> output_result_info_label;
  QPointer<QPushButton> output_result_open_button;
};

// Builds every widget of the window into `app.widgets`, in its start state,
// bound to the option values and wired to the handlers of the app's parts.
void setup_ui(VideoFrameExtractor& app);

QString qt_text(std::string_view text);

}  // namespace vistrel::gui
