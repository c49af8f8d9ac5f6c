/*
 * Keeps the preset list, the selected preset key and the site notice in step. The key is what a
 * selection is built from; the label serves the display, and a map filled along with the list
 * leads from label back to key. A refresh goes from key to label, a user's pick from label to key,
 * and the notice is worked out from the live values on each update.
 */
#include "gui/options/site_controls.h"

#include "gui/widgets/qt_text.h"

namespace vistrel::gui {

SiteSelection SiteControls::live_site_selection() const {
  const OptionValues& v = values_;
  return {v.fps_mode.get(),
          v.site_preset_key.get(),
          parse_manual_limits({v.manual_frame_limit.get(), v.manual_size_limit.get(), v.manual_max_width.get(),
                               v.manual_max_height.get()})
              .limits,
          v.output_format.get()};
}

std::optional<SiteSettings> SiteControls::_get_active_site_settings() const {
  // On the UI thread nothing is logged: the warning about a fractional limit
  // belongs to the run.
  return vistrel::_get_active_site_settings(live_site_selection(), translator_);
}

void SiteControls::refresh_site_preset_options() {
  QComboBox* combo = widgets_.site_preset_combo;
  if (!combo) return;
  site_preset_display_map.clear();
  QStringList labels;
  for (const SitePreset& preset : site_presets()) {
    const std::string label = _get_site_preset_label(preset.key, language_);
    site_preset_display_map[label] = std::string(preset.key);
    labels << qt_text(label);
  }
  {
    // Clearing and refilling change the combo's current item; with signals blocked, this does not
    // look like a user's pick. The block ends before the display value is set, so signals caused
    // by that change get through.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(labels);
  }
  OptionValues& v = values_;
  v.site_preset_display.set(_get_site_preset_label(_get_site_preset_key(v.site_preset_key.get()), language_));
}

void SiteControls::on_site_preset_selected() {
  OptionValues& v = values_;
  // A label that is not in the map, as before the first refresh, leaves the selected key
  // unchanged.
  const auto it = site_preset_display_map.find(v.site_preset_display.get());
  if (it != site_preset_display_map.end()) v.site_preset_key.set(it->second);
}

void SiteControls::update_site_notice() {
  QLabel* notice = widgets_.output_notice_label;
  if (!notice) return;
  const std::string text = _build_site_notice_text(_get_active_site_settings(), translator_);
  notice->setText(qt_text(text));
  notice->setVisible(!text.empty());
}

void SiteControls::show_site_rows(bool site_options_shown, bool manual_site_shown) {
  if (widgets_.site_options_frame) widgets_.site_options_frame->setVisible(site_options_shown);
  if (widgets_.manual_site_frame) widgets_.manual_site_frame->setVisible(manual_site_shown);
}

}  // namespace vistrel::gui
