/*
 * Holds the two-way step between stored settings and the live option values that the window's
 * controls share. The constructor seeds the observables from a loaded AppSettings, and
 * option_settings() later reads them back into a fresh one for saving or for the snapshot of a
 * run. Neither direction notifies observers.
 */
#include "gui/app/option_values.h"

#include "core/settings/config_readers.h"

namespace vistrel::gui {
namespace {

// An empty stored choice stands for automatic and becomes the label in the given language.
// option_settings() then returns that label, not the empty string, so readers of the settings must
// accept both forms.
std::string auto_or_label(const std::string& loaded, Language language) {
  return loaded.empty() ? _settings_auto_label(language) : loaded;
}

}  // namespace

// Seeding through the initialisers bypasses set(). Two values have no stored counterpart:
// site_preset_display starts empty and output_result_seek_var starts at 0.0.
OptionValues::OptionValues(const AppSettings& loaded, Language language)
    : frame_interval_value(loaded.frame_interval_value),
      output_format(loaded.output_format),
      remove_duplicates_var(loaded.remove_duplicates),
      similarity_threshold(loaded.similarity_threshold),
      fps_mode(loaded.fps_mode),
      interval_unit(loaded.interval_unit),
      use_video_name(loaded.use_video_name),
      auto_crop_letterbox(loaded.auto_crop_letterbox),
      site_preset_key(loaded.site_preset_key),
      site_preset_display(std::string{}),
      manual_frame_limit(loaded.manual_frame_limit),
      manual_size_limit(loaded.manual_size_limit),
      manual_max_width(loaded.manual_max_width),
      manual_max_height(loaded.manual_max_height),
      jpg_quality_value(loaded.jpg_quality_value),
      png_compression_value(loaded.png_compression_value),
      gif_color_choice(auto_or_label(loaded.gif_color_choice, language)),
      webp_quality_choice(auto_or_label(loaded.webp_quality_choice, language)),
      gif_fps_mode(loaded.gif_fps_mode),
      webp_fps_mode(loaded.webp_fps_mode),
      gif_fps_value(loaded.gif_fps_value),
      webp_fps_value(loaded.webp_fps_value),
      gif_alpha_threshold(loaded.gif_alpha_threshold),
      pause_after_animation(loaded.pause_after_animation),
      output_result_seek_var(0.0) {}

// Fields not assigned here keep the defaults of AppSettings. A new option needs a line here as
// well as in the constructor, or its current value is lost from the result.
AppSettings OptionValues::option_settings() const {
  AppSettings s;
  s.fps_mode = fps_mode.get();
  s.interval_unit = interval_unit.get();
  s.frame_interval_value = frame_interval_value.get();
  s.remove_duplicates = remove_duplicates_var.get();
  s.similarity_threshold = similarity_threshold.get();
  s.use_video_name = use_video_name.get();
  s.auto_crop_letterbox = auto_crop_letterbox.get();
  s.pause_after_animation = pause_after_animation.get();
  s.output_format = output_format.get();
  s.jpg_quality_value = jpg_quality_value.get();
  s.png_compression_value = png_compression_value.get();
  s.site_preset_key = site_preset_key.get();
  s.manual_frame_limit = manual_frame_limit.get();
  s.manual_size_limit = manual_size_limit.get();
  s.manual_max_width = manual_max_width.get();
  s.manual_max_height = manual_max_height.get();
  s.gif_color_choice = gif_color_choice.get();
  s.gif_fps_mode = gif_fps_mode.get();
  s.gif_fps_value = gif_fps_value.get();
  s.webp_quality_choice = webp_quality_choice.get();
  s.webp_fps_mode = webp_fps_mode.get();
  s.webp_fps_value = webp_fps_value.get();
  s.gif_alpha_threshold = gif_alpha_threshold.get();
  return s;
}

}  // namespace vistrel::gui
