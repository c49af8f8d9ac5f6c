// Which option controls are offered for the current input mode, processing
// method, output format and posting site, and which values must give way.
// The window applies the result; nothing here touches a control.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/input_mode.h"
#include "core/records/processing_settings.h"
#include "core/settings/option_table.h"
#include "core/sites/site_settings.h"

namespace vistrel {

// A text to show: message key and Japanese default.
struct MessageRef {
  std::string_view key;
  std::string_view japanese;
  friend bool operator==(const MessageRef&, const MessageRef&) = default;
};

enum class HintColour { green, blue };

struct OptionState {
  std::optional<InputMode> input_mode;  // absent while the list is empty
  int fps_mode = FPS_MODE_NORMAL;
  OutputFormat output_format = OutputFormat::jpg;
  // The active site settings record; absent outside "Optimize for Posting".
  std::optional<SiteSettings> site_settings;
  std::string interval_unit = "frame";
  std::string frame_interval_value;
  bool keep_clip_length = false;
};

// The per-format detail rows: a label and a read-only choice, an optional
// hint, and for animations a frame-rate row.
struct OutputDetails {
  MessageRef label;
  std::vector<std::string> choices;
  std::string default_choice;  // replaces a value that is not offered
  std::optional<MessageRef> hint;
  bool hint_small = false;
  bool frame_rate_row = false;
  // An image sequence has no automatic frame rate: "Custom" is fixed.
  bool frame_rate_fixed_custom = false;
  // The check box that keeps the clip's length, in the frame-rate row; an
  // image sequence has no length to keep.
  bool keep_length_enabled = false;
  // A kept clip length sets the rate: the automatic and custom choices give way.
  bool frame_rate_choice_enabled = true;
};

// The format that replaces one the current choices do not allow, and the log
// line that tells the user why, where the change needs telling.
struct ForcedFormat {
  OutputFormat format;
  std::optional<MessageRef> note;
  friend bool operator==(const ForcedFormat&, const ForcedFormat&) = default;
};

struct OptionControlPlan {
  // A value to write before the rest applies: the method gives way first
  // (an image sequence has no "Final Frame Only"), then the format.
  std::optional<int> forced_fps_mode;
  std::optional<ForcedFormat> forced_output_format;

  std::vector<OutputFormat> permitted_formats;
  bool final_frame_enabled = true;  // when false, the "still-image output only" hint shows
  bool site_options_shown = false;
  bool manual_site_shown = false;
  bool interval_rows_shown = true;   // unit, interval and quick rows
  bool interval_controls_enabled = true;  // interval entry and unit radio buttons
  bool quick_buttons_enabled = false;
  MessageRef interval_unit_text;
  MessageRef interval_hint;
  HintColour interval_hint_colour = HintColour::blue;
  OutputDetails details;
  bool animation_row_shown = false;
  bool alpha_option_shown = false;  // the GIF transparency threshold
};

// `auto_label` is the "Auto" choice in the UI language.
OptionControlPlan decide_option_controls(const OptionState& state, std::string_view auto_label);

// The interval text a quick preset writes: 0.5 -> "0.5", 2 -> "2".
std::string seconds_text(double seconds);

}  // namespace vistrel
