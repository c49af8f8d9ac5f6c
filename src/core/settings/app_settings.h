// Every option, folder and the language as stored in settings.ini.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/records/input_mode.h"
#include "core/text/language.h"

namespace vistrel {

// The loaded settings record, and the live values saved at close. Member
// initialisers are the defaults of every key.
struct AppSettings {
  std::string output_folder;
  std::string last_output_dir;
  std::string last_video_dir;
  std::string last_image_dir;
  int fps_mode = 0;  // 0 normal, -1 optimise for posting, -2 final frame only
  std::string interval_unit = "frame";
  std::string frame_interval_value = "1";
  bool remove_duplicates = false;
  int similarity_threshold = 5;
  bool use_video_name = false;
  bool auto_crop_letterbox = false;
  bool pause_after_animation = false;
  std::string output_format = "jpg";
  std::string jpg_quality_value = "95";
  std::string png_compression_value = "3";
  std::string site_preset_key = "pixiv_ugoira";
  std::string manual_frame_limit;
  std::string manual_size_limit;
  std::string manual_max_width;
  std::string manual_max_height;
  std::string gif_color_choice = "auto";  // shown as the localised "Auto" label once loaded
  std::string gif_fps_mode = "auto";
  int gif_fps_value = 24;
  std::string webp_quality_choice = "auto";
  std::string webp_fps_mode = "auto";
  int webp_fps_value = 24;
  int gif_alpha_threshold = 0;
};

// The animation frame-rate options as they were in media mode, kept while an
// image sequence forces its own values into the controls.
struct MediaFpsSettings {
  std::string gif_fps_mode = "auto";
  int gif_fps_value = 24;
  std::string webp_fps_mode = "auto";
  int webp_fps_value = 24;
};

// The stored language, or the detected one, which is then written to the file
// at once (a write error is ignored).
Language load_language_setting(const std::filesystem::path& settings_path);

AppSettings load_app_settings(const std::filesystem::path& settings_path,
                              const std::filesystem::path& default_output_folder, Language language);

struct SaveState {
  Language language = DEFAULT_LANGUAGE;
  std::optional<InputMode> input_mode;
  std::optional<MediaFpsSettings> saved_media_fps;
};

// Re-reads the file so that sections and keys of others survive, sets every
// known key from `live` and writes the whole file atomically. False when the
// write failed; the caller carries on either way.
bool save_app_settings(const std::filesystem::path& settings_path, const AppSettings& live, const SaveState& state);

}  // namespace vistrel
