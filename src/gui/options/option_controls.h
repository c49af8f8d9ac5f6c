// Sections 2 to 4 of the window (output format, processing, options) and the
// handlers that keep their controls consistent: they ask the option rules what
// the current input mode, method, format and site allow, write the values that
// must give way, and show, hide, enable and fill the controls. They follow the
// input list themselves: its kind decides formats and frame rates, its crops
// the automatic letterbox option. The posting-site rows inside the processing
// section belong to the site controls.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <string>
#include <utility>
#include <vector>

#include "core/dispatch/reporter.h"
#include "core/options/option_rules.h"
#include "core/text/language.h"
#include "core/text/tr.h"
#include "gui/inputs/input_list_model.h"
#include "gui/options/option_values.h"
#include "gui/widgets/fonts.h"

namespace vistrel::gui {

class SiteControls;

// 2. Output format.
struct OutputFormatWidgets {
  QPointer<QRadioButton> output_radio_jpg;
  QPointer<QRadioButton> output_radio_png;
  QPointer<QRadioButton> output_radio_gif;
  QPointer<QRadioButton> output_radio_webp;
  QPointer<QLabel> output_detail_label;
  QPointer<QWidget> output_options_container;
  QPointer<QSpinBox> gif_fps_spinbox;   // present while the GIF details are shown
  QPointer<QSpinBox> webp_fps_spinbox;  // present while the WebP details are shown
  // Present while an animation format's details are shown.
  QPointer<QWidget> frame_rate_modes;   // "Auto" and "Custom" (absent for an image sequence)
  QPointer<QCheckBox> keep_clip_length_check;
};

// 3. Processing, apart from the posting-site rows.
struct ProcessingWidgets {
  QPointer<QRadioButton> fps_radio_default;
  QPointer<QRadioButton> fps_radio_site;
  QPointer<QRadioButton> fps_radio_final;
  QPointer<QLabel> final_frame_hint_label;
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
};

// 4. Options.
struct OptionsWidgets {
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
};

class OptionControls {
 public:
  // The input mode and the crop assignments come from `inputs`, which also
  // keeps the media frame rates put aside while an image sequence is listed;
  // a format that gives way with a reason is logged to `reporter`.
  OptionControls(OptionValues& values, InputListModel& inputs, SiteControls& site, Reporter& reporter,
                 const Translator& translator, const FontSet& fonts, Language language);
  OptionControls(const OptionControls&) = delete;
  OptionControls& operator=(const OptionControls&) = delete;

  // The sections' groups (option_groups_layout.cpp).
  QGroupBox* build_output_group(QWidget* parent);
  QGroupBox* build_settings_group(QWidget* parent);
  QGroupBox* build_options_group(QWidget* parent);
  const OutputFormatWidgets& output_format_widgets() const { return format_widgets_; }
  const ProcessingWidgets& processing_widgets() const { return processing_widgets_; }
  const OptionsWidgets& options_widgets() const { return options_widgets_; }

  // What the rules see: the live input mode and option values.
  OptionState current_state() const;

  // The input list was edited: entering an image sequence puts the media
  // frame rates aside for the sequence's own, leaving it brings them back;
  // the format controls follow the list's paths, the letterbox option its crops.
  void on_input_list_edit(InputListEdit edit);
  void toggle_threshold_entry();
  void update_interval_info();
  void update_quick_buttons_state();
  void update_output_format_controls();
  void on_interval_unit_change();
  // A format written under "Final Frame Only" gives way to JPG like any
  // format the rules do not permit: through update_output_format_controls.
  void on_output_format_change();
  // The selected site changed: refresh the site list, then the format controls.
  void on_site_preset_change();
  void update_animation_option_visibility();
  void set_frame_interval_from_seconds(double seconds);
  void update_gif_alpha_threshold_label();
  // The automatic letterbox option is off limits once every input has a manual crop.
  void _refresh_auto_crop_letterbox_state();

  // Each format with its radio button, in the order jpg, png, gif, webp.
  std::vector<std::pair<OutputFormat, QPointer<QRadioButton>>> _get_output_format_widgets() const;

  // The per-format detail controls (output_details.cpp).
  void refresh_output_options();
  void update_gif_fps_state();
  void update_webp_fps_state();
  // The frame-rate choice gives way while the clip's length is kept.
  void update_keep_clip_length_state();

 private:
  OptionControlPlan plan() const;
  OutputFormat selected_output_format() const;
  void _apply_image_sequence_fps_defaults();
  void _restore_media_animation_fps_defaults();
  void update_frame_rate_spinbox(QSpinBox* spin, const std::string& fps_mode);

  OptionValues& values_;
  InputListModel& inputs_;
  SiteControls& site_;
  Reporter& reporter_;
  const Translator& translator_;
  const FontSet& fonts_;
  Language language_;
  // The kind of list the frame rates are set up for.
  std::optional<InputMode> followed_input_mode_;
  OutputFormatWidgets format_widgets_;
  ProcessingWidgets processing_widgets_;
  OptionsWidgets options_widgets_;
};

}  // namespace vistrel::gui
