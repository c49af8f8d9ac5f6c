// The handlers that keep the option controls consistent: they ask the option
// rules what the current input mode, method, format and site allow, write the
// values that must give way, and show, hide, enable and fill the controls.
#pragma once

#include "core/options/option_rules.h"

namespace vistrel::gui {

class VideoFrameExtractor;

class OptionControls {
 public:
  explicit OptionControls(VideoFrameExtractor& app) : app_(app) {}

  // What the rules see: the live input mode and option values.
  OptionState current_state() const;

  void toggle_threshold_entry();
  void update_interval_info();
  void update_quick_buttons_state();
  void update_output_format_controls();
  void on_interval_unit_change();
  void on_output_format_change();
  void update_animation_option_visibility();
  void set_frame_interval_from_seconds(double seconds);
  void update_gif_alpha_threshold_label();

  // The per-format detail controls (output_details.cpp).
  void refresh_output_options();
  void update_gif_fps_state();
  void update_webp_fps_state();

 private:
  OptionControlPlan plan() const;

  VideoFrameExtractor& app_;
};

}  // namespace vistrel::gui
