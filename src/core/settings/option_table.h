// Every processing option, written once: its field, type and default, where
// settings.ini keeps it and which values the file accepts, and the flag that
// sets it on the command line. Made from this list: the options record,
// loading and saving settings.ini, the window's observable values, the
// command-line parser, its --help, manual page and bash completion.
//
// Adding an option is a row here and, by hand:
// - for the run: its typed field in ProcessingSettings
//   (core/records/processing_settings.h), the line of
//   resolve_processing_settings (processing_capture.cpp) that fills it, and
//   the code that reads it;
// - for the window: its control, built in its section's builder
//   (gui/options/option_groups_layout.cpp, or output_details.cpp for a
//   format's detail row) and bound to its value, and a pointer to it in the
//   section's widget struct (gui/options/option_controls.h);
// - its texts: keys with Japanese defaults where the control is built, the
//   English in core/text/catalogue_en.cpp;
// - where other controls depend on it: the rule (core/options/option_rules.cpp),
//   the handler in OptionControls, and the line that makes the handler
//   follow the value (gui/app/event_listeners.cpp).
// A new section of options is a new part besides: a class in gui/options,
// built in VideoFrameExtractor's constructor and placed in
// gui/app/main_window_layout.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/settings/config_readers.h"

namespace vistrel {

// The ranges the run applies; the file accepts some values beyond them and
// the run clamps (a JPEG quality of 30 in the file is kept, and encodes at 50).
struct IntRange {
  int minimum;
  int maximum;
};
inline constexpr IntRange JPEG_QUALITY_RANGE{50, 100};
inline constexpr IntRange PNG_COMPRESSION_RANGE{0, 9};
inline constexpr IntRange GIF_COLOR_RANGE{2, 256};
inline constexpr IntRange WEBP_QUALITY_RANGE{50, 100};
inline constexpr IntRange SIMILARITY_THRESHOLD_RANGE{0, 64};
inline constexpr IntRange GIF_ALPHA_THRESHOLD_RANGE{0, 254};
// A custom animation frame rate; the file keeps up to 120.
inline constexpr int MANUAL_ANIMATION_MAX_FPS = 50;
inline constexpr IntRange ANIMATION_FPS_RANGE{1, MANUAL_ANIMATION_MAX_FPS};

// What the file accepts for a key; anything else loads as the default.
struct ChoiceRule {  // one of these texts, compared trimmed and lower-cased
  std::vector<std::string_view> allowed;
};
struct FlagRule {};
struct WholeRule {  // a whole number, not clamped
  int minimum;
  int maximum;
};
struct NumberTextRule {  // a number kept as the user typed it
  NumberKind kind;
  std::optional<double> minimum;
  std::optional<double> maximum;
};
struct AutoChoiceRule {  // "auto" in the file, the localised "Auto" label in the window
  IntRange range;        // the numbers a user may choose instead
};
using OptionRule = std::variant<ChoiceRule, FlagRule, WholeRule, NumberTextRule, AutoChoiceRule>;

// How the command line sets an option. Flag rows take no value; the others
// take one, checked by the row's rule (ranges: the file's), with `words`
// naming stored values where the command line has words of its own.
struct CliFlag {
  std::string_view long_name;   // empty: not on the command line
  std::string_view short_name;  // "-f", or empty
  std::string_view value_name;  // "FMT"; empty for a flag
  std::string_view help;
  std::vector<std::pair<std::string_view, std::string_view>> words;  // command-line word -> stored text
  bool as_typed = false;  // kept unchecked: the run itself reports a value it cannot use
  // The numbers the run uses when the file accepts a wider range and clamps:
  // on the command line a value outside them is a usage error, not a clamp.
  std::optional<IntRange> run_range = std::nullopt;
};

std::vector<std::string_view> site_preset_keys();

// X(field, type, default, section, key, rule, cli)
// Fields keep the names the window's option values have; `type` is how the
// window holds the value (text as typed, whole numbers, yes/no).
#define VISTREL_OPTIONS(X)                                                                                      \
  X(fps_mode, int, 0, "Processing", "FpsMode", (WholeRule{-2, 0}),                                             \
    (CliFlag{"--method", "-m", "M", "normal | site | final (default normal)",                                 \
             {{"normal", "0"}, {"site", "-1"}, {"final", "-2"}}}))                                             \
  X(interval_unit, std::string, "frame", "Processing", "IntervalUnit", (ChoiceRule{{"frame", "time"}}),        \
    (CliFlag{"--unit", "", "U", "frame | time (default frame)", {}}))                                          \
  X(frame_interval_value, std::string, "1", "Processing", "FrameIntervalValue",                               \
    (NumberTextRule{NumberKind::real, 0.0001, std::nullopt}),                                                  \
    (CliFlag{"--interval", "-i", "TEXT", "take every N frames or every N seconds (default 1)", {}, true}))          \
  X(remove_duplicates_var, bool, false, "Processing", "RemoveDuplicates", (FlagRule{}),                       \
    (CliFlag{"--dedup", "", "", "remove duplicate frames", {}}))                                               \
  X(similarity_threshold, int, 5, "Processing", "SimilarityThreshold",                                        \
    (WholeRule{SIMILARITY_THRESHOLD_RANGE.minimum, SIMILARITY_THRESHOLD_RANGE.maximum}),                       \
    (CliFlag{"--threshold", "", "N", "similarity of duplicates, 0 exact (0-64, default 5)", {}}))             \
  X(use_video_name, bool, false, "Processing", "UseVideoName", (FlagRule{}),                                  \
    (CliFlag{"--use-input-name", "", "", "name output files after the input", {}}))                           \
  X(auto_crop_letterbox, bool, false, "Processing", "AutoCropLetterbox", (FlagRule{}),                        \
    (CliFlag{"--letterbox", "", "", "remove letterbox bars automatically", {}}))                              \
  X(pause_after_animation, bool, false, "Processing", "PauseAfterAnimation", (FlagRule{}),                    \
    (CliFlag{"--pause", "", "", "wait for Enter after writing intermediate frames of an animation", {}}))     \
  X(output_format, std::string, "jpg", "Output", "OutputFormat", (ChoiceRule{{"gif", "jpg", "png", "webp"}}), \
    (CliFlag{"--format", "-f", "FMT", "jpg | png | gif | webp (default jpg)", {}}))                           \
  X(jpg_quality_value, std::string, "95", "Output", "JpgQuality", (NumberTextRule{NumberKind::integer, 1, 100}), \
    (CliFlag{"--jpg-quality", "", "N", "50-100 (default 95)", {}, false, JPEG_QUALITY_RANGE}))                                            \
  X(png_compression_value, std::string, "3", "Output", "PngCompression",                                      \
    (NumberTextRule{NumberKind::integer, 0, 9}), (CliFlag{"--png-compression", "", "N", "0-9 (default 3)", {}})) \
  X(site_preset_key, std::string, "pixiv_ugoira", "SiteOptimization", "SitePresetKey",                        \
    (ChoiceRule{site_preset_keys()}),                                                                          \
    (CliFlag{"--site", "", "KEY", "posting-site preset for --method site (default pixiv_ugoira)", {}}))       \
  X(manual_frame_limit, std::string, "", "SiteOptimization", "ManualFrameLimit",                              \
    (NumberTextRule{NumberKind::integer, 1, std::nullopt}),                                                    \
    (CliFlag{"--max-frames", "", "N", "frame limit of the manual preset", {}}))                               \
  X(manual_size_limit, std::string, "", "SiteOptimization", "ManualSizeLimit",                                \
    (NumberTextRule{NumberKind::real, 0.0001, std::nullopt}),                                                  \
    (CliFlag{"--max-size", "", "MB", "size limit of the manual preset", {}}))                                 \
  X(manual_max_width, std::string, "", "SiteOptimization", "ManualMaxWidth",                                  \
    (NumberTextRule{NumberKind::integer, 1, std::nullopt}),                                                    \
    (CliFlag{"--max-width", "", "N", "width limit of the manual preset", {}}))                                \
  X(manual_max_height, std::string, "", "SiteOptimization", "ManualMaxHeight",                                \
    (NumberTextRule{NumberKind::integer, 1, std::nullopt}),                                                    \
    (CliFlag{"--max-height", "", "N", "height limit of the manual preset", {}}))                              \
  X(gif_color_choice, std::string, "auto", "Animation", "GifColorChoice", (AutoChoiceRule{GIF_COLOR_RANGE}),  \
    (CliFlag{"--gif-colors", "", "auto|N", "colours of a GIF (2-256, default auto)", {}}))                    \
  X(gif_fps_mode, std::string, "auto", "Animation", "GifFpsMode", (ChoiceRule{{"auto", "custom"}}),            \
    (CliFlag{}))                                                                                               \
  X(gif_fps_value, int, 24, "Animation", "GifFpsValue", (WholeRule{1, 120}), (CliFlag{}))                      \
  X(webp_quality_choice, std::string, "auto", "Animation", "WebpQualityChoice",                               \
    (AutoChoiceRule{WEBP_QUALITY_RANGE}),                                                                      \
    (CliFlag{"--webp-quality", "", "auto|N", "quality of a WebP (50-100, default auto)", {}}))                \
  X(webp_fps_mode, std::string, "auto", "Animation", "WebpFpsMode", (ChoiceRule{{"auto", "custom"}}),          \
    (CliFlag{}))                                                                                               \
  X(webp_fps_value, int, 24, "Animation", "WebpFpsValue", (WholeRule{1, 120}), (CliFlag{}))                    \
  X(gif_alpha_threshold, int, 0, "Animation", "GifAlphaThreshold",                                            \
    (WholeRule{GIF_ALPHA_THRESHOLD_RANGE.minimum, GIF_ALPHA_THRESHOLD_RANGE.maximum}),                         \
    (CliFlag{"--alpha-threshold", "", "N", "alpha at or below which a GIF pixel is transparent (0-254)", {}}))    \
  X(gif_changes_only, bool, true, "Animation", "GifChangesOnly", (FlagRule{}),                                 \
    (CliFlag{"--gif-changes-only", "", "yes|no",                                                               \
             "GIF frames after the first draw only what changed (default yes; no: every frame whole)", {}}))         \
  X(keep_clip_length, bool, false, "Animation", "KeepClipLength", (FlagRule{}),                                \
    (CliFlag{"--keep-length", "", "",                                                                          \
             "a GIF or WebP lasts as long as the clip, however many frames fitting keeps (instead of --fps)", {}}))

// Every option's values, as the window holds them and the file stores them.
struct OptionSettings {
#define VISTREL_OPTION_FIELD(field, type, default_value, section, key, rule, cli) type field = default_value;
  VISTREL_OPTIONS(VISTREL_OPTION_FIELD)
#undef VISTREL_OPTION_FIELD
};

using OptionMember =
    std::variant<std::string OptionSettings::*, int OptionSettings::*, bool OptionSettings::*>;

struct OptionRow {
  std::string_view field;
  OptionMember member;
  std::string_view section;
  std::string_view key;
  OptionRule rule;
  CliFlag cli;
};

// In the order of the list above, which is the order keys are written in.
const std::vector<OptionRow>& option_rows();

// The stored text of a value, as settings.ini writes it ("True", "24", "jpg").
std::string option_value_text(const OptionRow& row, const OptionSettings& values);
// Sets a value from stored text, as the file would load it, or from a
// command-line word; the error is a short reason ("expects a whole number
// from 0 to 64") when the text is not acceptable.
std::optional<std::string> set_option_from_text(const OptionRow& row, OptionSettings& values, std::string_view text);

}  // namespace vistrel
