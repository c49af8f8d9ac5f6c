/*
 * Moves the language, folders and options between settings.ini and an AppSettings record. Nothing
 * is cached: each load or save reads the file into an IniDocument first, and a save changes that
 * document and writes it back whole. The option table drives both directions, with a row's rule
 * deciding which text is valid and its member pointer saying where the value lives. The language
 * has to be known before the options are loaded, because automatic choices are held in memory as a
 * localised label and in the file as "auto".
 */
#include "core/settings/app_settings.h"

#include <array>
#include <string_view>
#include <variant>
#include <vector>

#include "core/platform/files.h"
#include "core/platform/paths.h"
#include "core/platform/user_paths.h"
#include "core/settings/config_readers.h"
#include "core/settings/settings_file.h"
#include "core/text/strings.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// The order in which a new file gets its sections. Sections already in the file keep their place,
// since ensure_section appends just the missing ones.
constexpr std::array<std::string_view, 6> SECTION_ORDER = {"General",          "Paths",    "Processing", "Output",
                                                           "SiteOptimization", "Animation"};

// Joins several lambdas into one callable, so std::visit picks the handler by the variant's held
// type. A held type that no handler accepts is a compile error, which shows where a new rule or
// member type still needs handling.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// A stored folder made absolute; empty text falls back to `fallback`.
std::string folder_setting(const IniSection* paths, std::string_view key, const std::string& fallback) {
  // A missing key and a blank value take different paths to the fallback: the missing key's
  // fallback is also trimmed and expanded, while a blank value returns it exactly as passed in.
  // Existence is not checked, so a folder that is gone keeps its stored path.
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
  // A stored language that parse_language does not accept is treated like a missing one and
  // replaced by the detected language below.
  if (stored) {
    if (auto language = parse_language(*stored)) return *language;
  }
  const Language detected = detect_default_language();
  doc.ensure_section("General").set("Language", std::string(language_code(detected)));
  write_settings_file(settings_path, doc.serialize());
  return detected;
}

bool store_language_setting(const fs::path& settings_path, Language language) {
  IniDocument doc = _read_settings_config(settings_path);
  doc.ensure_section("General").set("Language", std::string(language_code(language)));
  return write_settings_file(settings_path, doc.serialize());
}

AppSettings load_app_settings(const fs::path& settings_path, const fs::path& default_output_folder,
                              Language language) {
  const IniDocument doc = _read_settings_config(settings_path);
  AppSettings loaded;

  const IniSection* paths = doc.section("Paths");
  loaded.output_folder = folder_setting(paths, "OutputFolder", path_text(default_output_folder));
  // Needs output_folder to be filled in already, because that is the fallback for a missing or
  // blank LastOutputDir.
  loaded.last_output_dir = folder_setting(paths, "LastOutputDir", loaded.output_folder);
  // Unlike the output folders, the last video and image folders must still exist; otherwise the
  // home folder takes their place.
  const fs::path home = platform::home_dir();
  auto existing_dir = [&](std::string_view key) {
    const std::string* stored = paths ? paths->get(key) : nullptr;
    return path_text(_valid_existing_dir(stored ? *stored : std::string{}, home));
  };
  loaded.last_video_dir = existing_dir("LastVideoDir");
  loaded.last_image_dir = existing_dir("LastImageDir");

  const OptionSettings defaults;
  for (const OptionRow& row : option_rows()) {
    const IniSection* section = doc.section(row.section);
    const std::string* stored = section ? section->get(row.key) : nullptr;
    // The default goes through the same text form as a stored value, so one table supplies the
    // fallback for missing and for invalid entries. Flags come out as "True" or "False", which is
    // why the flag handler compares with "True".
    const std::string fallback = option_value_text(row, defaults);
    std::string loaded_text = std::visit(
        Overloaded{
            [&](const ChoiceRule& r) { return _config_choice(section, row.key, r.allowed, fallback); },
            [&](const FlagRule&) {
              return std::string(bool_setting_text(_config_bool(section, row.key, fallback == "True")));
            },
            [&](const WholeRule& r) {
              return std::to_string(_config_int(section, row.key, std::stoll(fallback), r.minimum, r.maximum));
            },
            [&](const NumberTextRule& r) {
              return _config_number_text(section, row.key, fallback, r.kind, r.minimum, r.maximum);
            },
            [&](const AutoChoiceRule&) { return _display_auto_setting(stored ? *stored : fallback, language); },
        },
        row.rule);
    // The second visit goes by the member's type, not the rule's. An int member needs a rule that
    // yields number text, since std::stoi throws on anything else.
    std::visit(Overloaded{
                   [&](std::string OptionSettings::*m) { loaded.*m = std::move(loaded_text); },
                   [&](int OptionSettings::*m) { loaded.*m = std::stoi(loaded_text); },
                   [&](bool OptionSettings::*m) { loaded.*m = loaded_text == "True"; },
               },
               row.member);
  }
  return loaded;
}

bool save_app_settings(const fs::path& settings_path, const AppSettings& live, const SaveState& state) {
  IniDocument doc = _read_settings_config(settings_path);
  // Creating the sections up front fixes their order and also keeps the `paths` reference below
  // from being moved by a later append of one of these names.
  for (auto name : SECTION_ORDER) doc.ensure_section(name);

  // A language chosen for the next start wins over the running one; without a choice the running
  // one is written.
  doc.ensure_section("General").set("Language",
                                    std::string(language_code(state.language_at_next_start.value_or(state.language))));
  IniSection& paths = doc.ensure_section("Paths");
  paths.set("OutputFolder", live.output_folder);
  paths.set("LastOutputDir", live.last_output_dir);
  paths.set("LastVideoDir", live.last_video_dir);
  paths.set("LastImageDir", live.last_image_dir);

  // An image sequence forces its own frame-rate values into the controls; the
  // file keeps the ones the user chose for videos and animations.
  AppSettings values = live;
  // If no media values were saved, the defaults of MediaFpsSettings are written: "auto" and 24 for
  // both formats. The change is made on a copy, so the live record is untouched.
  if (state.input_mode == InputMode::images) {
    const MediaFpsSettings media = state.saved_media_fps.value_or(MediaFpsSettings{});
    values.gif_fps_mode = media.gif_fps_mode;
    values.gif_fps_value = media.gif_fps_value;
    values.webp_fps_mode = media.webp_fps_mode;
    values.webp_fps_value = media.webp_fps_value;
  }

  for (const OptionRow& row : option_rows()) {
    std::string text = option_value_text(row, values);
    // Turns the shown label back into "auto". This takes the running language, not the one chosen
    // for the next start, because the label on screen was made in the running one.
    if (std::holds_alternative<AutoChoiceRule>(row.rule)) text = _normalize_auto_setting(text, state.language);
    doc.ensure_section(row.section).set(row.key, std::move(text));
  }

  return write_settings_file(settings_path, doc.serialize());
}

}  // namespace vistrel
