#include "gui/options/site_controls.h"

#include "gui/app/video_frame_extractor.h"

namespace vistrel::gui {

SiteSelection SiteControls::live_site_selection() const {
  const OptionValues& v = *app_.option_values;
  return {v.fps_mode.get(),
          v.site_preset_key.get(),
          {v.manual_frame_limit.get(), v.manual_size_limit.get(), v.manual_max_width.get(), v.manual_max_height.get()},
          v.output_format.get()};
}

std::optional<SiteSettings> SiteControls::_get_active_site_settings() const {
  // On the UI thread nothing is logged: the warning about a fractional limit
  // belongs to the run.
  return vistrel::_get_active_site_settings(live_site_selection(), app_.translator);
}

void SiteControls::refresh_site_preset_options() {
  QComboBox* combo = app_.widgets.site_preset_combo;
  if (!combo) return;
  site_preset_display_map.clear();
  QStringList labels;
  for (const SitePreset& preset : site_presets()) {
    const std::string label = _get_site_preset_label(preset.key, app_.language);
    site_preset_display_map[label] = std::string(preset.key);
    labels << qt_text(label);
  }
  {
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(labels);
  }
  OptionValues& v = *app_.option_values;
  v.site_preset_display.set(_get_site_preset_label(_get_site_preset_key(v.site_preset_key.get()), app_.language));
}

void SiteControls::on_site_preset_selected() {
  OptionValues& v = *app_.option_values;
  const auto it = site_preset_display_map.find(v.site_preset_display.get());
  if (it != site_preset_display_map.end()) v.site_preset_key.set(it->second);
}

void SiteControls::on_site_preset_change() {
  refresh_site_preset_options();
  app_.option_controls->update_output_format_controls();
}

void SiteControls::update_site_notice() {
  QLabel* notice = app_.widgets.output_notice_label;
  if (!notice) return;
  const std::string text = _build_site_notice_text(_get_active_site_settings(), app_.translator);
  notice->setText(qt_text(text));
  notice->setVisible(!text.empty());
}

std::vector<std::pair<std::string, QPointer<QRadioButton>>> SiteControls::_get_output_format_widgets() const {
  const MainWindowWidgets& w = app_.widgets;
  return {{"jpg", w.output_radio_jpg}, {"png", w.output_radio_png}, {"gif", w.output_radio_gif},
          {"webp", w.output_radio_webp}};
}

}  // namespace vistrel::gui
