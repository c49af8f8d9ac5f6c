/*
 * Brings the option controls in line with a plan that decide_option_controls works out from a
 * fresh reading of the input mode and the option values. Handlers first write the values the plan
 * forces, then enable, show or fill the widgets from it. Edits of the paths, format changes and
 * site changes all lead to update_output_format_controls, which ends by refreshing the site
 * notice, the format details and the animation row. The media frame rates are swapped separately,
 * when the list becomes an image sequence or stops being one.
 */
#include "gui/options/option_controls.h"

#include <algorithm>

#include "core/crop/manual_crop_assignments.h"
#include "core/inputs/input_list.h"
#include "core/settings/config_readers.h"
#include "gui/options/control_values.h"
#include "gui/options/site_controls.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/qt_text.h"

namespace vistrel::gui {
namespace {

const QColor HINT_GREEN(0x00, 0x80, 0x00);
const QColor HINT_BLUE(0x00, 0x00, 0xFF);

// A QPointer is null before its widget is built and again after it is destroyed; a handler that
// runs then passes over the widget.
template <class W>
void set_enabled(const QPointer<W>& widget, bool enabled) {
  if (widget) widget->setEnabled(enabled);
}

template <class W>
void set_shown(const QPointer<W>& widget, bool shown) {
  if (widget) widget->setVisible(shown);
}

}  // namespace

// Everything but the language is held by reference and must outlive this object. The followed mode
// starts as the list's present one, so only a later change of kind swaps the frame rates.
OptionControls::OptionControls(OptionValues& values, InputListModel& inputs, SiteControls& site, Reporter& reporter,
                               const Translator& translator, const FontSet& fonts, Language language)
    : values_(values),
      inputs_(inputs),
      site_(site),
      reporter_(reporter),
      translator_(translator),
      fonts_(fonts),
      language_(language),
      followed_input_mode_(inputs.input_mode()) {}

// Nothing is cached, so a plan made after an option value was written takes the new value into
// account.
OptionState OptionControls::current_state() const {
  const OptionValues& v = values_;
  OptionState state;
  state.input_mode = inputs_.input_mode();
  state.fps_mode = v.fps_mode.get();
  state.output_format = selected_output_format();
  state.site_settings = site_._get_active_site_settings();
  state.interval_unit = v.interval_unit.get();
  state.frame_interval_value = v.frame_interval_value.get();
  state.keep_clip_length = v.keep_clip_length.get();
  return state;
}

OutputFormat OptionControls::selected_output_format() const {
  // Written by the radio buttons and by settings.ini, whose reader accepts the four names alone.
  return output_format_from_name(values_.output_format.get()).value_or(OutputFormat::jpg);
}

OptionControlPlan OptionControls::plan() const {
  return decide_option_controls(current_state(), _settings_auto_label(language_));
}

void OptionControls::toggle_threshold_entry() {
  const bool on = values_.remove_duplicates_var.get();
  set_enabled(options_widgets_.threshold_entry, on);
  // The caption and the hint beside the field look as the field does.
  if (QWidget* row = options_widgets_.threshold_frame)
    for (QLabel* label : row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) label->setEnabled(on);
}

void OptionControls::update_interval_info() {
  QLabel* label = processing_widgets_.interval_info_label;
  if (!label) return;
  const OptionControlPlan p = plan();
  label->setText(qt_text(translator_.tr(p.interval_hint.key, p.interval_hint.japanese)));
  layout::set_text_colour(label, p.interval_hint_colour == HintColour::green ? HINT_GREEN : HINT_BLUE);
}

void OptionControls::update_quick_buttons_state() {
  const OptionControlPlan p = plan();
  const ProcessingWidgets& w = processing_widgets_;
  set_enabled(w.interval_entry, p.interval_controls_enabled);
  set_enabled(w.unit_radio_frame, p.interval_controls_enabled);
  set_enabled(w.unit_radio_time, p.interval_controls_enabled);
  // A quick button has an effect only when the unit is "time" (see
  // set_frame_interval_from_seconds), so these buttons have a flag apart from that of the interval
  // field.
  for (const auto& button : {w.quick_btn_05, w.quick_btn_1, w.quick_btn_2, w.quick_btn_5})
    set_enabled(button, p.quick_buttons_enabled);
}

void OptionControls::update_output_format_controls() {
  OptionValues& v = values_;
  OptionControlPlan p = plan();
  // A forced write runs this handler again through the value's observers;
  // when this handler is itself running for that value, it goes on here.
  if (p.forced_fps_mode) {
    // A true answer means the nested run has already brought the controls up to date, so this
    // outer one stops. Otherwise the plan in hand was made for the old method and has to be worked
    // out again.
    if (v.fps_mode.set(*p.forced_fps_mode)) return;
    p = plan();
  }
  // The method is settled before the format, so that the format is judged by what the final method
  // permits.
  if (p.forced_output_format) {
    const ForcedFormat forced = *p.forced_output_format;
    const bool handled = v.output_format.set(std::string(output_format_name(forced.format)));
    // Logged before the early return, so the reason reaches the reporter whether or not a nested
    // run did the rest of the work.
    if (forced.note) reporter_.log_message(forced.note->key, forced.note->japanese);
    if (handled) return;
    p = plan();
  }

  for (const auto& [format, radio] : _get_output_format_widgets()) {
    const bool permitted =
        std::find(p.permitted_formats.begin(), p.permitted_formats.end(), format) != p.permitted_formats.end();
    set_enabled(radio, permitted);
  }
  const ProcessingWidgets& w = processing_widgets_;
  set_enabled(w.fps_radio_final, p.final_frame_enabled);
  set_shown(w.final_frame_hint_label, !p.final_frame_enabled);
  site_.show_site_rows(p.site_options_shown, p.manual_site_shown);
  set_shown(w.unit_frame, p.interval_rows_shown);
  set_shown(w.interval_frame, p.interval_rows_shown);
  set_shown(w.quick_frame, p.interval_rows_shown);

  site_.update_site_notice();
  refresh_output_options();
  update_animation_option_visibility();
}

void OptionControls::on_interval_unit_change() {
  // Only the caption depends on this label; the hint and the buttons below are updated even when
  // it does not exist.
  if (QLabel* label = processing_widgets_.interval_unit_label) {
    const OptionControlPlan p = plan();
    label->setText(qt_text(translator_.tr(p.interval_unit_text.key, p.interval_unit_text.japanese)));
  }
  update_interval_info();
  update_quick_buttons_state();
}

void OptionControls::on_output_format_change() { update_output_format_controls(); }

void OptionControls::on_input_list_edit(InputListEdit edit) {
  // Also an add that listed nothing gives an empty list its kind.
  const std::optional<InputMode> mode = inputs_.input_mode();
  // An edit does not say what the kind was before, so the mode is compared with the one last acted
  // on. Clearing an image sequence goes from images to nothing and restores the media rates;
  // adding videos afterwards goes from nothing to media and touches no rate.
  if (mode != followed_input_mode_) {
    if (mode == InputMode::images) _apply_image_sequence_fps_defaults();
    else if (followed_input_mode_ == InputMode::images) _restore_media_animation_fps_defaults();
    followed_input_mode_ = mode;
  }
  if (edit.kind == InputListEdit::Kind::nothing_changed) return;
  _refresh_auto_crop_letterbox_state();
  // The option state contains neither crops nor ranges, so only changed paths can alter the plan
  // here.
  if (edit.kind == InputListEdit::Kind::paths_changed) update_output_format_controls();
}

void OptionControls::_apply_image_sequence_fps_defaults() {
  OptionValues& v = values_;
  // This has to come before the writes below, which replace the very values being put aside.
  inputs_.remember_media_fps_settings(
      {v.gif_fps_mode.get(), v.gif_fps_value.get(), v.webp_fps_mode.get(), v.webp_fps_value.get()});
  const MediaFpsSettings sequence = image_sequence_fps_settings();
  v.gif_fps_mode.set(sequence.gif_fps_mode);
  v.webp_fps_mode.set(sequence.webp_fps_mode);
  v.gif_fps_value.set(sequence.gif_fps_value);
  v.webp_fps_value.set(sequence.webp_fps_value);
}

void OptionControls::_restore_media_animation_fps_defaults() {
  const auto media = inputs_.take_media_fps_settings();
  // With nothing put aside, or with a run active, the present rates stay as they are.
  if (!media) return;
  OptionValues& v = values_;
  v.gif_fps_mode.set(media->gif_fps_mode);
  v.webp_fps_mode.set(media->webp_fps_mode);
  v.gif_fps_value.set(media->gif_fps_value);
  v.webp_fps_value.set(media->webp_fps_value);
}

void OptionControls::on_site_preset_change() {
  site_.refresh_site_preset_options();
  update_output_format_controls();
}

void OptionControls::update_animation_option_visibility() {
  const OptionsWidgets& w = options_widgets_;
  // The three are assigned together at the end of build_options_group, so a call made before that
  // does nothing.
  if (!w.animation_options_row || !w.animation_pause_option_frame || !w.gif_alpha_option_frame) return;
  const OptionControlPlan p = plan();
  w.animation_pause_option_frame->setVisible(p.animation_row_shown);
  // This frame sits inside the animation row, so it is seen only when the row is shown as well.
  w.gif_alpha_option_frame->setVisible(p.alpha_option_shown);
  w.animation_options_row->setVisible(p.animation_row_shown);
}

void OptionControls::set_frame_interval_from_seconds(double seconds) {
  OptionValues& v = values_;
  // Under the frame unit the same number would be read as a count of frames, so the value is left
  // alone.
  if (v.interval_unit.get() == "time") v.frame_interval_value.set(seconds_text(seconds));
}

void OptionControls::update_gif_alpha_threshold_label() {
  QLabel* label = options_widgets_.gif_alpha_threshold_value_label;
  if (!label) return;
  // The upper limit of 254 keeps opaque_start within 255. A threshold of 0 gives 0 as transparent
  // and 1 to 255 as opaque; 254 leaves only 255 opaque. An out-of-range value is also corrected in
  // the option itself.
  const int threshold = _ensure_int_range(values_.gif_alpha_threshold, 0, 254, 0);
  label->setText(qt_text(translator_.tr("label.gif_alpha_threshold_value",
                                        "0〜{threshold}を透明 / {opaque_start}〜255を不透明",
                                        {{"threshold", threshold}, {"opaque_start", threshold + 1}})));
}

void OptionControls::_refresh_auto_crop_letterbox_state() {
  // Only enabled or disabled here: the user's choice stays as it is.
  const ManualCropStatus status =
      manual_crop_status(inputs_._manual_crop_items(), inputs_.manual_crop_settings(), translator_);
  set_enabled(options_widgets_.auto_crop_letterbox_checkbutton, status.auto_crop_enabled);
}

std::vector<std::pair<OutputFormat, QPointer<QRadioButton>>> OptionControls::_get_output_format_widgets() const {
  const OutputFormatWidgets& w = format_widgets_;
  return {{OutputFormat::jpg, w.output_radio_jpg},
          {OutputFormat::png, w.output_radio_png},
          {OutputFormat::gif, w.output_radio_gif},
          {OutputFormat::webp, w.output_radio_webp}};
}

}  // namespace vistrel::gui
