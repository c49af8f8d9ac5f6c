#include "core/settings/app_settings.h"

#include <array>
#include <string_view>
#include <variant>
#include <vector>

#include "core/sites/site_presets.h"
#include "core/platform/paths.h"
#include "core/platform/platform.h"
#include "core/settings/config_readers.h"
#include "core/text/strings.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

constexpr std::array<std::string_view, 6> SECTION_ORDER = {"General",          "Paths",    "Processing", "Output",
                                                           "SiteOptimization", "Animation"};

using Text = std::string AppSettings::*;
using Flag = bool AppSettings::*;
using Whole = int AppSettings::*;

struct ChoiceKey {
  Text member;
  std::vector<std::string_view> allowed;
};
struct FlagKey {
  Flag member;
};
struct WholeKey {
  Whole member;
  int minimum;
  int maximum;
};
struct NumberTextKey {
  Text member;
  NumberKind kind;
  std::optional<double> minimum;
  std::optional<double> maximum;
};
// "auto" in the file, the localised label in the controls.
struct AutoChoiceKey {
  Text member;
};

struct KeyRow {
  std::string_view section;
  std::string_view key;
  std::variant<ChoiceKey, FlagKey, WholeKey, NumberTextKey, AutoChoiceKey> kind;
};

std::vector<std::string_view> site_preset_keys() {
  std::vector<std::string_view> keys;
  for (const auto& preset : site_presets()) keys.push_back(preset.key);
  return keys;
}

// Every option key of the file except the language and the folders, which
// have rules of their own.
const std::vector<KeyRow>& option_keys() {
  static const std::vector<KeyRow> rows = {
      {"Processing", "FpsMode", WholeKey{&AppSettings::fps_mode, -2, 0}},
      {"Processing", "IntervalUnit", ChoiceKey{&AppSettings::interval_unit, {"frame", "time"}}},
      {"Processing", "FrameIntervalValue",
       NumberTextKey{&AppSettings::frame_interval_value, NumberKind::real, 0.0001, std::nullopt}},
      {"Processing", "RemoveDuplicates", FlagKey{&AppSettings::remove_duplicates}},
      {"Processing", "SimilarityThreshold", WholeKey{&AppSettings::similarity_threshold, 0, 64}},
      {"Processing", "UseVideoName", FlagKey{&AppSettings::use_video_name}},
      {"Processing", "AutoCropLetterbox", FlagKey{&AppSettings::auto_crop_letterbox}},
      {"Processing", "PauseAfterAnimation", FlagKey{&AppSettings::pause_after_animation}},
      {"Output", "OutputFormat", ChoiceKey{&AppSettings::output_format, {"gif", "jpg", "png", "webp"}}},
      {"Output", "JpgQuality", NumberTextKey{&AppSettings::jpg_quality_value, NumberKind::integer, 1, 100}},
      {"Output", "PngCompression", NumberTextKey{&AppSettings::png_compression_value, NumberKind::integer, 0, 9}},
      {"SiteOptimization", "SitePresetKey", ChoiceKey{&AppSettings::site_preset_key, site_preset_keys()}},
      {"SiteOptimization", "ManualFrameLimit",
       NumberTextKey{&AppSettings::manual_frame_limit, NumberKind::integer, 1, std::nullopt}},
      {"SiteOptimization", "ManualSizeLimit",
       NumberTextKey{&AppSettings::manual_size_limit, NumberKind::real, 0.0001, std::nullopt}},
      {"SiteOptimization", "ManualMaxWidth",
       NumberTextKey{&AppSettings::manual_max_width, NumberKind::integer, 1, std::nullopt}},
      {"SiteOptimization", "ManualMaxHeight",
       NumberTextKey{&AppSettings::manual_max_height, NumberKind::integer, 1, std::nullopt}},
      {"Animation", "GifColorChoice", AutoChoiceKey{&AppSettings::gif_color_choice}},
      {"Animation", "GifFpsMode", ChoiceKey{&AppSettings::gif_fps_mode, {"auto", "custom"}}},
      {"Animation", "GifFpsValue", WholeKey{&AppSettings::gif_fps_value, 1, 120}},
      {"Animation", "WebpQualityChoice", AutoChoiceKey{&AppSettings::webp_quality_choice}},
      {"Animation", "WebpFpsMode", ChoiceKey{&AppSettings::webp_fps_mode, {"auto", "custom"}}},
      {"Animation", "WebpFpsValue", WholeKey{&AppSettings::webp_fps_value, 1, 120}},
      {"Animation", "GifAlphaThreshold", WholeKey{&AppSettings::gif_alpha_threshold, 0, 254}},
  };
  return rows;
}

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// A stored folder made absolute; empty text falls back to `fallback`.
std::string folder_setting(const IniSection* paths, std::string_view key, const std::string& fallback) {
  const std::string* stored = paths ? paths->get(key) : nullptr;
  const std::string_view text = trim(stored ? std::string_view(*stored) : std::string_view(fallback));
  if (text.empty()) return fallback;
  return path_text(expand_to_absolute_path(text));
}

}  // namespace

Language load_language_setting(const fs::path& settings_path) {
  IniDocument doc = _read_settings_config(settings_path);
  const IniSection* general = doc.section("General");
  const std::string* stored = general ? general->get("Language") : nullptr;
  if (stored) {
    if (auto language = parse_language(*stored)) return *language;
  }
  const Language detected = detect_default_language();
  doc.ensure_section("General").set("Language", std::string(language_code(detected)));
  std::error_code ec;
  fs::create_directories(settings_path.parent_path(), ec);
  platform::write_file_atomically(settings_path, doc.serialize());
  return detected;
}

AppSettings load_app_settings(const fs::path& settings_path, const fs::path& default_output_folder,
                              Language language) {
  const IniDocument doc = _read_settings_config(settings_path);
  const AppSettings defaults;
  AppSettings loaded;

  const IniSection* paths = doc.section("Paths");
  loaded.output_folder = folder_setting(paths, "OutputFolder", path_text(default_output_folder));
  loaded.last_output_dir = folder_setting(paths, "LastOutputDir", loaded.output_folder);
  const fs::path home = platform::home_dir();
  auto existing_dir = [&](std::string_view key) {
    const std::string* stored = paths ? paths->get(key) : nullptr;
    return path_text(_valid_existing_dir(stored ? *stored : std::string{}, home));
  };
  loaded.last_video_dir = existing_dir("LastVideoDir");
  loaded.last_image_dir = existing_dir("LastImageDir");

  for (const KeyRow& row : option_keys()) {
    const IniSection* section = doc.section(row.section);
    std::visit(Overloaded{
                   [&](const ChoiceKey& k) {
                     loaded.*k.member = _config_choice(section, row.key, k.allowed, defaults.*k.member);
                   },
                   [&](const FlagKey& k) { loaded.*k.member = _config_bool(section, row.key, defaults.*k.member); },
                   [&](const WholeKey& k) {
                     loaded.*k.member =
                         static_cast<int>(_config_int(section, row.key, defaults.*k.member, k.minimum, k.maximum));
                   },
                   [&](const NumberTextKey& k) {
                     loaded.*k.member =
                         _config_number_text(section, row.key, defaults.*k.member, k.kind, k.minimum, k.maximum);
                   },
                   [&](const AutoChoiceKey& k) {
                     const std::string* stored = section ? section->get(row.key) : nullptr;
                     loaded.*k.member = _display_auto_setting(stored ? *stored : defaults.*k.member, language);
                   },
               },
               row.kind);
  }
  return loaded;
}

bool save_app_settings(const fs::path& settings_path, const AppSettings& live, const SaveState& state) {
  IniDocument doc = _read_settings_config(settings_path);
  for (auto name : SECTION_ORDER) doc.ensure_section(name);

  doc.ensure_section("General").set("Language", std::string(language_code(state.language)));
  IniSection& paths = doc.ensure_section("Paths");
  paths.set("OutputFolder", live.output_folder);
  paths.set("LastOutputDir", live.last_output_dir);
  paths.set("LastVideoDir", live.last_video_dir);
  paths.set("LastImageDir", live.last_image_dir);

  // An image sequence forces its own frame-rate values into the controls; the
  // file keeps the ones the user chose for videos and animations.
  AppSettings values = live;
  if (state.input_mode == InputMode::images) {
    const MediaFpsSettings media = state.saved_media_fps.value_or(MediaFpsSettings{});
    values.gif_fps_mode = media.gif_fps_mode;
    values.gif_fps_value = media.gif_fps_value;
    values.webp_fps_mode = media.webp_fps_mode;
    values.webp_fps_value = media.webp_fps_value;
  }

  for (const KeyRow& row : option_keys()) {
    IniSection& section = doc.ensure_section(row.section);
    std::visit(Overloaded{
                   [&](const ChoiceKey& k) { section.set(row.key, values.*k.member); },
                   [&](const FlagKey& k) { section.set(row.key, std::string(bool_setting_text(values.*k.member))); },
                   [&](const WholeKey& k) { section.set(row.key, std::to_string(values.*k.member)); },
                   [&](const NumberTextKey& k) { section.set(row.key, values.*k.member); },
                   [&](const AutoChoiceKey& k) {
                     section.set(row.key, _normalize_auto_setting(values.*k.member, state.language));
                   },
               },
               row.kind);
  }

  std::error_code ec;
  fs::create_directories(settings_path.parent_path(), ec);
  return platform::write_file_atomically(settings_path, doc.serialize());
}

}  // namespace vistrel
