// Every option, folder and the language as stored in settings.ini.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/records/input_mode.h"
#include "core/settings/option_table.h"
#include "core/text/language.h"

namespace vistrel {

// The loaded settings record, and the live values saved at close: the
// folders and every option of the option table, with their defaults.
struct AppSettings : OptionSettings {
  std::string output_folder;
  std::string last_output_dir;
  std::string last_video_dir;
  std::string last_image_dir;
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
// Writes the language for the next start, keeping everything else in the
// file; false when the write failed.
bool store_language_setting(const std::filesystem::path& settings_path, Language language);

AppSettings load_app_settings(const std::filesystem::path& settings_path,
                              const std::filesystem::path& default_output_folder, Language language);

struct SaveState {
  // The running language, in which the window shows its "Auto" labels.
  Language language = DEFAULT_LANGUAGE;
  std::optional<InputMode> input_mode;
  std::optional<MediaFpsSettings> saved_media_fps;
  // The language chosen in the window for the next start; the file keeps the
  // running one when none was chosen.
  std::optional<Language> language_at_next_start;
};

// Re-reads the file so that sections and keys of others survive, sets every
// known key from `live` and writes the whole file atomically. False when the
// write failed; the caller carries on either way.
bool save_app_settings(const std::filesystem::path& settings_path, const AppSettings& live, const SaveState& state);

}  // namespace vistrel
