// Which handler follows which option value, which parts follow the input list
// and the output folder, and the first run of the handlers so that the first
// display matches the loaded settings.
#include "gui/app/video_frame_extractor.h"

namespace vistrel::gui {

void VideoFrameExtractor::add_event_listeners() {
  OptionValues& v = *option_values_;
  OptionControls& options = *option_controls_;
  SiteControls& site = *site_controls_;
  InputListControls& inputs = *input_controls_;
  RunController& run = *run_;

  v.remove_duplicates_var.observe([&options] { options.toggle_threshold_entry(); });
  // The format controls first, then the quick buttons, then the interval hint.
  v.fps_mode.observe([&options] { options.update_output_format_controls(); });
  v.fps_mode.observe([&options] { options.update_quick_buttons_state(); });
  v.fps_mode.observe([&options] { options.update_interval_info(); });
  v.site_preset_key.observe([&options] { options.on_site_preset_change(); });
  v.interval_unit.observe([&options] { options.on_interval_unit_change(); });
  v.frame_interval_value.observe([&options] { options.update_interval_info(); });
  v.output_format.observe([&options] { options.on_output_format_change(); });
  v.gif_fps_mode.observe([&options] { options.update_gif_fps_state(); });
  v.webp_fps_mode.observe([&options] { options.update_webp_fps_state(); });
  v.keep_clip_length.observe([&options] { options.update_keep_clip_length_state(); });
  v.gif_alpha_threshold.observe([&options] { options.update_gif_alpha_threshold_label(); });
  for (Observable<std::string>* manual : {&v.manual_frame_limit, &v.manual_size_limit, &v.manual_max_width,
                                          &v.manual_max_height})
    manual->observe([&site] { site.update_site_notice(); });

  // The list box and the crop and trim status show the entries first, and an add is
  // logged; then Start follows the list and the folder; then the options
  // follow the list, so that a format the list forces is logged after the add.
  input_list_->observe([&inputs](InputListEdit edit) { inputs._show_list_edit(edit); });
  input_list_->observe([&run](InputListEdit edit) {
    run.on_input_list_edit(edit);
    run.check_ready();
  });
  input_list_->observe([&options](InputListEdit edit) { options.on_input_list_edit(edit); });
  output_folder_->observe([&inputs] { inputs._refresh_output_folder_label(); });
  output_folder_->observe([&run] { run.check_ready(); });

  options.toggle_threshold_entry();
  options.on_interval_unit_change();
  options.update_quick_buttons_state();
  options.on_site_preset_change();
  options.update_output_format_controls();
  options.update_gif_alpha_threshold_label();
  options._refresh_auto_crop_letterbox_state();
  inputs._refresh_manual_crop_status();
  inputs._refresh_trim_status();
}

}  // namespace vistrel::gui
