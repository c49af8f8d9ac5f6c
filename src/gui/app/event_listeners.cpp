// Which handler follows which option value, and the first run of the handlers
// so that the first display matches the loaded settings.
#include "gui/app/video_frame_extractor.h"
#include "gui/inputs/input_controls.h"
#include "gui/options/option_controls.h"
#include "gui/options/site_controls.h"

namespace vistrel::gui {

void VideoFrameExtractor::add_event_listeners() {
  OptionValues& v = *option_values;
  OptionControls& options = *option_controls;
  SiteControls& site = *site_controls;

  v.remove_duplicates_var.observe([&options] { options.toggle_threshold_entry(); });
  // Observers run last registered first: the format controls, then the quick
  // buttons, then the interval hint.
  v.fps_mode.observe([&options] { options.update_interval_info(); });
  v.fps_mode.observe([&options] { options.update_quick_buttons_state(); });
  v.fps_mode.observe([&options] { options.update_output_format_controls(); });
  v.site_preset_key.observe([&site] { site.on_site_preset_change(); });
  v.interval_unit.observe([&options] { options.on_interval_unit_change(); });
  v.frame_interval_value.observe([&options] { options.update_interval_info(); });
  v.output_format.observe([&options] { options.on_output_format_change(); });
  v.gif_fps_mode.observe([&options] { options.update_gif_fps_state(); });
  v.webp_fps_mode.observe([&options] { options.update_webp_fps_state(); });
  v.gif_alpha_threshold.observe([&options] { options.update_gif_alpha_threshold_label(); });
  for (Observable<std::string>* manual : {&v.manual_frame_limit, &v.manual_size_limit, &v.manual_max_width,
                                          &v.manual_max_height})
    manual->observe([&site] { site.update_site_notice(); });

  options.toggle_threshold_entry();
  options.on_interval_unit_change();
  options.update_quick_buttons_state();
  site.on_site_preset_change();
  options.update_output_format_controls();
  options.update_gif_alpha_threshold_label();
  input_controls->_refresh_manual_crop_status();
}

}  // namespace vistrel::gui
