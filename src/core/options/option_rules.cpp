/*
 * Works out from one OptionState which controls are shown, which are enabled and which values must
 * give way, and returns it all as a plan. decide_option_controls asks permitted_formats first,
 * since a format outside that list is replaced, and fills the detail rows through output_details,
 * which looks the format up in a fixed table. Everything is derived from the state as passed in: a
 * forced method or format is only recorded in the plan, so the hint and the detail rows still
 * describe the old values until the state itself changes.
 */
#include "core/options/option_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/text/numbers.h"

namespace vistrel {
namespace {

// The table is built once while the label depends on the UI language, so rows hold this marker and
// output_details swaps in the caller's label.
constexpr std::string_view AUTO_CHOICE = "\x01auto";  // stands for the localised "Auto" label

// One row per output format.
struct DetailRow {
  OutputFormat format;
  MessageRef label;
  std::vector<std::string_view> choices;
  std::string_view default_choice;
  std::optional<MessageRef> hint;
  bool hint_small;
  bool frame_rate_row;
};

// Built on the first call and shared from then on. A new output format needs a row here, because
// output_details dereferences its search result without testing for the end.
const std::array<DetailRow, 4>& detail_rows() {
  static const std::array<DetailRow, 4> rows = {{
      {OutputFormat::jpg,
       {"label.jpg_quality", "JPG品質:"},
       {"100", "95", "90", "85", "80", "75", "70", "65", "60", "55", "50"},
       "95",
       std::nullopt,
       false,
       false},
      {OutputFormat::png,
       {"label.png_compression", "PNG圧縮率:"},
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
       "3",
       MessageRef{"hint.png_compression", "（0=高速/9=高圧縮）"},
       true,
       false},
      {OutputFormat::gif,
       {"label.gif_colors", "GIFアニメ色数:"},
       {AUTO_CHOICE, "256", "192", "128", "64", "32"},
       AUTO_CHOICE,
       MessageRef{"hint.gif_auto", "（自動ではサイズ優先で段階調整）"},
       false,
       true},
      {OutputFormat::webp,
       {"label.webp_quality", "WebPアニメ品質:"},
       {AUTO_CHOICE, "100", "95", "90", "85", "80", "75", "70", "65", "60", "55", "50"},
       AUTO_CHOICE,
       MessageRef{"hint.webp_auto", "（自動ではサイズ優先で段階調整）"},
       false,
       true},
  }};
  return rows;
}

constexpr MessageRef UNIT_FRAMES{"label.unit_frames", "フレームごと"};
constexpr MessageRef UNIT_SECONDS{"label.unit_seconds", "秒ごと"};
constexpr MessageRef HINT_FINAL_FRAME{"hint.interval_final_frame", "（最終フレーム1枚のみ）"};
constexpr MessageRef HINT_SITE_AUTO{"hint.interval_site_auto", "（選択したサイトに合わせて自動調整）"};
constexpr MessageRef HINT_VARIABLE{"hint.interval_variable", "（動画により変動）"};
constexpr MessageRef HINT_INVALID{"hint.interval_invalid", "（無効な値）"};
constexpr MessageRef NOTE_SEQUENCE_NEEDS_ANIMATION{"log.image_sequence_requires_animation",
                                                   "画像シーケンス入力はGIFまたはWebP出力のみ対応のため、GIFに切り替えました。"};

// The names a site record lists as formats; a name that is no output format is left out.
std::vector<OutputFormat> formats_named(const std::vector<std::string>& names) {
  std::vector<OutputFormat> formats;
  for (const std::string& name : names)
    if (const auto format = output_format_from_name(name)) formats.push_back(*format);
  return formats;
}

std::vector<std::string> format_names(const std::vector<OutputFormat>& formats) {
  std::vector<std::string> names;
  for (OutputFormat format : formats) names.emplace_back(output_format_name(format));
  return names;
}

// The formats the user may pick, by input mode and method. Images allow animations only; under
// site optimisation they take the site's animation formats, or GIF alone when there is no site
// record or it names no known format. For other input, including an absent mode, the final-frame
// method leaves the still formats, and a site record decides under site optimisation. That last
// list has no fallback, so it is empty when the record names no known format.
std::vector<OutputFormat> permitted_formats(const OptionState& state) {
  using enum OutputFormat;
  const bool images = state.input_mode == InputMode::images;
  const auto& site = state.site_settings;
  if (images) {
    if (state.fps_mode == FPS_MODE_SITE_OPTIMIZE) {
      std::vector<OutputFormat> formats = site ? formats_named(site->supported_animation_formats)
                                               : std::vector<OutputFormat>{};
      return formats.empty() ? std::vector<OutputFormat>{gif} : formats;
    }
    return {gif, webp};
  }
  if (state.fps_mode == FPS_MODE_FINAL_FRAME) return {jpg, png};
  if (state.fps_mode == FPS_MODE_SITE_OPTIMIZE && site) {
    std::vector<OutputFormat> formats = formats_named(site->supported_animation_formats);
    if (site->allow_still_output) {
      const std::vector<OutputFormat> stills = formats_named(site->supported_still_formats);
      // Stills go after the animation formats, so a site with GIF and JPG gives the order gif,
      // jpg.
      formats.insert(formats.end(), stills.begin(), stills.end());
    }
    return formats;
  }
  return {jpg, png, gif, webp};
}

OutputDetails output_details(const OptionState& state, std::string_view auto_label) {
  // Every format has its row.
  const auto row = std::find_if(detail_rows().begin(), detail_rows().end(),
                                [&](const DetailRow& r) { return r.format == state.output_format; });
  const auto text = [&](std::string_view choice) { return std::string(choice == AUTO_CHOICE ? auto_label : choice); };
  OutputDetails details;
  details.label = row->label;
  for (auto choice : row->choices) details.choices.push_back(text(choice));
  details.default_choice = text(row->default_choice);
  details.hint = row->hint;
  details.hint_small = row->hint_small;
  details.frame_rate_row = row->frame_rate_row;
  // An absent input mode compares unequal to images, so an empty list is treated like video here.
  // GIF from video with keep_clip_length set enables the check box and disables the rate choice;
  // with images the box is off, so the same setting has no effect on the rate choice.
  details.frame_rate_fixed_custom = row->frame_rate_row && state.input_mode == InputMode::images;
  details.keep_length_enabled = row->frame_rate_row && state.input_mode != InputMode::images;
  details.frame_rate_choice_enabled = !(details.keep_length_enabled && state.keep_clip_length);
  return details;
}

}  // namespace

OptionControlPlan decide_option_controls(const OptionState& state, std::string_view auto_label) {
  OptionControlPlan c;
  const bool images = state.input_mode == InputMode::images;
  const int method = state.fps_mode;
  // Only recorded here; method keeps its old value for the rest of the function.
  if (images && method == FPS_MODE_FINAL_FRAME) c.forced_fps_mode = FPS_MODE_NORMAL;

  c.permitted_formats = permitted_formats(state);
  const bool permitted = std::find(c.permitted_formats.begin(), c.permitted_formats.end(), state.output_format) !=
                         c.permitted_formats.end();
  if (images && !is_animation_format(state.output_format)) {
    // An image sequence makes an animation. The still format was the user's
    // own choice, made before the images came, so the log says why it went.
    c.forced_output_format = ForcedFormat{OutputFormat::gif, NOTE_SEQUENCE_NEEDS_ANIMATION};
  } else if (!permitted) {
    // The helper works on names, so the list is converted for it and its answer is converted back.
    // If the answer names no output format, JPG is used. The empty note means this change is made
    // without a log line.
    const std::string preferred = _get_preferred_output_format(
        output_format_name(state.output_format), state.site_settings, format_names(c.permitted_formats));
    c.forced_output_format = ForcedFormat{output_format_from_name(preferred).value_or(OutputFormat::jpg), {}};
  }

  // An animation format blocks the final-frame method, unless that method is already active. GIF
  // with the normal method gives false and JPG gives true; GIF with the final-frame method stays
  // true, and there the format gives way, as only JPG and PNG are permitted.
  c.final_frame_enabled =
      !(images || (is_animation_format(state.output_format) && method != FPS_MODE_FINAL_FRAME));
  c.site_options_shown = method == FPS_MODE_SITE_OPTIMIZE;
  // The record is tested before its key is read, since it may be absent even while site
  // optimisation is selected.
  c.manual_site_shown = c.site_options_shown && state.site_settings &&
                        state.site_settings->site_preset_key == MANUAL_SITE_PRESET_KEY;
  c.interval_rows_shown = method != FPS_MODE_SITE_OPTIMIZE && !images;

  // Differs from interval_rows_shown: with the final-frame method and video input, the rows stay
  // visible but their controls are disabled.
  c.interval_controls_enabled = method == FPS_MODE_NORMAL;
  // Quick presets write a number of seconds, which would be read as a frame count if the unit were
  // frames.
  c.quick_buttons_enabled = method == FPS_MODE_NORMAL && state.interval_unit == "time";
  c.interval_unit_text = state.interval_unit == "frame" ? UNIT_FRAMES : UNIT_SECONDS;
  if (method == FPS_MODE_FINAL_FRAME) {
    c.interval_hint = HINT_FINAL_FRAME;
    c.interval_hint_colour = HintColour::green;
  } else if (method == FPS_MODE_SITE_OPTIMIZE) {
    c.interval_hint = HINT_SITE_AUTO;
    c.interval_hint_colour = HintColour::green;
  } else {
    // The frame rate is known only per input, so a valid interval gets the
    // same hint in either unit.
    c.interval_hint = parse_real_number(state.frame_interval_value) ? HINT_VARIABLE : HINT_INVALID;
    c.interval_hint_colour = HintColour::blue;
  }

  c.details = output_details(state, auto_label);
  c.animation_row_shown = is_animation_format(state.output_format);
  c.alpha_option_shown = state.output_format == OutputFormat::gif;
  return c;
}

// %g drops trailing zeros and keeps at most six significant digits, so 1.25 stays "1.25" and the
// longest result, exponent included, fits the buffer easily.
std::string seconds_text(double seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", seconds);
  return buffer;
}

}  // namespace vistrel
