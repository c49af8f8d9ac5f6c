// The observable value of every processing option, as the window's controls share them.
#pragma once

#include <string>

#include "core/settings/app_settings.h"
#include "core/text/language.h"
#include "gui/app/observable.h"

namespace vistrel::gui {

struct OptionValues {
  Observable<std::string> frame_interval_value;
  Observable<std::string> output_format;
  Observable<bool> remove_duplicates_var;
  Observable<int> similarity_threshold;
  Observable<int> fps_mode;
  Observable<std::string> interval_unit;
  Observable<bool> use_video_name;
  Observable<bool> auto_crop_letterbox;
  Observable<std::string> site_preset_key;
  Observable<std::string> site_preset_display;
  Observable<std::string> manual_frame_limit;
  Observable<std::string> manual_size_limit;
  Observable<std::string> manual_max_width;
  Observable<std::string> manual_max_height;
  Observable<std::string> jpg_quality_value;
  Observable<std::string> png_compression_value;
  Observable<std::string> gif_color_choice;
  Observable<std::string> webp_quality_choice;
  Observable<std::string> gif_fps_mode;
  Observable<std::string> webp_fps_mode;
  Observable<int> gif_fps_value;
  Observable<int> webp_fps_value;
  Observable<int> gif_alpha_threshold;
  Observable<bool> pause_after_animation;
  Observable<double> output_result_seek_var;

  // Every value from the loaded settings; automatic choices shown by their label.
  OptionValues(const AppSettings& loaded, Language language);

  // The values to save: every option of `AppSettings` (folders left empty).
  AppSettings option_settings() const;
};

}  // namespace vistrel::gui
