/*
 * Checks the rules that decide which output options are offered, enabled or forced for a given
 * input kind, method, format and site preset. Each test builds an OptionState, passes it to
 * decide_option_controls and compares the returned plan; no window is involved. The plan may ask
 * for another method or format, which the caller has to write back before asking again, and
 * settle() plays that part. Further tests cover the interval row with its hint and the detail row
 * of each format.
 */
#include "core/options/option_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vistrel {
namespace {

const Translator EN(Language::en);
// The caller supplies the word for the automatic choice, and it reappears as an entry in the lists
// of the plan.
constexpr std::string_view AUTO = "Auto";

// The site record depends on both preset and format, so it has to be built anew when either
// changes.
std::optional<SiteSettings> site_record(std::string_view preset, std::string_view format) {
  return _get_active_site_settings({FPS_MODE_SITE_OPTIMIZE, std::string(preset), {}, std::string(format)}, EN);
}

OptionState state(std::optional<InputMode> input, int method, OutputFormat format, std::string_view preset = "") {
  OptionState s;
  s.input_mode = input;
  s.fps_mode = method;
  s.output_format = format;
  // The other methods leave the record unset, and settle() relies on that to tell whether there is
  // one to rebuild.
  if (method == FPS_MODE_SITE_OPTIMIZE) s.site_settings = site_record(preset, output_format_name(format));
  // A valid interval, so that the invalid-interval hint does not appear unless a test sets another
  // text.
  s.frame_interval_value = "1";
  return s;
}

using Formats = std::vector<OutputFormat>;
using Choices = std::vector<std::string>;
using enum OutputFormat;
// No input has been chosen yet; the table expects such rows to follow the same rules as media.
constexpr auto NONE = std::nullopt;
constexpr auto MEDIA = InputMode::media;
constexpr auto IMAGES = InputMode::images;

// Which formats, radios and rows each input kind and method offer.
TEST(OptionRules, VisibilityAndAvailabilityTable) {
  struct Row {
    std::optional<InputMode> input;
    int method;
    OutputFormat format;
    std::string_view preset;
    Formats permitted;
    bool final_enabled;
    bool rows_shown;
    bool rows_enabled;
    bool site_shown;
    bool manual_shown;
    std::optional<int> forced_method;
    std::optional<OutputFormat> forced_format;
  };
  // The order of the permitted formats counts, since whole vectors are compared: the normal method
  // lists the stills first, the site presets the animations. For media, Final Frame Only follows
  // the format now selected, not the permitted ones. That is why PNG with x_twitter still has it
  // enabled while the plan already forces GIF. Under Final Frame Only itself it stays enabled even
  // with GIF selected.
  const Row rows[] = {
      // media or none, Normal: everything; Final Frame Only only beside a still format.
      {NONE, FPS_MODE_NORMAL, jpg, "", {jpg, png, gif, webp}, true, true, true, false, false, {}, {}},
      {MEDIA, FPS_MODE_NORMAL, png, "", {jpg, png, gif, webp}, true, true, true, false, false, {}, {}},
      {MEDIA, FPS_MODE_NORMAL, gif, "", {jpg, png, gif, webp}, false, true, true, false, false, {}, {}},
      {NONE, FPS_MODE_NORMAL, webp, "", {jpg, png, gif, webp}, false, true, true, false, false, {}, {}},
      // media or none, Optimize for Posting: the preset decides.
      {MEDIA, FPS_MODE_SITE_OPTIMIZE, jpg, "pixiv_ugoira", {gif, webp, jpg, png}, true, false, false, true,
       false, {}, {}},
      {NONE, FPS_MODE_SITE_OPTIMIZE, gif, "pixiv_ugoira", {gif, webp, jpg, png}, false, false, false, true,
       false, {}, {}},
      {MEDIA, FPS_MODE_SITE_OPTIMIZE, png, "x_twitter", {gif}, true, false, false, true, false, {}, gif},
      {MEDIA, FPS_MODE_SITE_OPTIMIZE, webp, "manual", {gif, webp, jpg, png}, false, false, false, true, true,
       {}, {}},
      // media or none, Final Frame Only: stills; the interval rows stay but are disabled.
      {MEDIA, FPS_MODE_FINAL_FRAME, jpg, "", {jpg, png}, true, true, false, false, false, {}, {}},
      {NONE, FPS_MODE_FINAL_FRAME, gif, "", {jpg, png}, true, true, false, false, false, {}, jpg},
      // image sequence, Normal: animations only, no interval rows.
      {IMAGES, FPS_MODE_NORMAL, gif, "", {gif, webp}, false, false, true, false, false, {}, {}},
      {IMAGES, FPS_MODE_NORMAL, jpg, "", {gif, webp}, false, false, true, false, false, {}, gif},
      // image sequence, Optimize for Posting: the preset's animation formats.
      {IMAGES, FPS_MODE_SITE_OPTIMIZE, webp, "pixiv_ugoira", {gif, webp}, false, false, false, true, false, {},
       {}},
      {IMAGES, FPS_MODE_SITE_OPTIMIZE, webp, "note", {gif}, false, false, false, true, false, {}, gif},
      {IMAGES, FPS_MODE_SITE_OPTIMIZE, gif, "manual", {gif, webp}, false, false, false, true, true, {}, {}},
      // image sequence, Final Frame Only: not reachable, the method gives way.
      {IMAGES, FPS_MODE_FINAL_FRAME, gif, "", {gif, webp}, false, false, false, false, false, FPS_MODE_NORMAL,
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "input " << (row.input ? input_mode_name(*row.input) : "none") << ", method "
                                      << row.method << ", " << output_format_name(row.format) << " " << row.preset);
    const OptionControlPlan plan = decide_option_controls(state(row.input, row.method, row.format, row.preset), AUTO);
    EXPECT_EQ(plan.permitted_formats, row.permitted);
    EXPECT_EQ(plan.final_frame_enabled, row.final_enabled);
    EXPECT_EQ(plan.interval_rows_shown, row.rows_shown);
    EXPECT_EQ(plan.interval_controls_enabled, row.rows_enabled);
    EXPECT_EQ(plan.site_options_shown, row.site_shown);
    EXPECT_EQ(plan.manual_site_shown, row.manual_shown);
    EXPECT_EQ(plan.forced_fps_mode, row.forced_method);
    // Only the format is compared here; the note that may come with it is checked in the test of
    // settled values.
    EXPECT_EQ(plan.forced_output_format ? std::optional(plan.forced_output_format->format) : std::nullopt,
              row.forced_format);
  }
}

// Writes the forced values the way the window does, the method first, until
// nothing is forced any more; gathers the notes the window logs on the way.
OptionState settle(OptionState s, std::vector<std::string_view>* notes = nullptr) {
  // The limit keeps two rules that undo each other from looping for ever; such a pair ends in the
  // failure below.
  for (int step = 0; step < 10; ++step) {
    // The record holds the format it was built for, so a format forced in the round before would
    // otherwise leave it out of date.
    if (s.site_settings) s.site_settings = site_record(s.site_settings->site_preset_key, output_format_name(s.output_format));
    const OptionControlPlan plan = decide_option_controls(s, AUTO);
    // One value is written per round, and the next round decides afresh. An image sequence under
    // Final Frame Only with JPG becomes Normal in the first round and GIF, with its note, in the
    // second; the third finds nothing left to force.
    if (plan.forced_fps_mode) {
      s.fps_mode = *plan.forced_fps_mode;
    } else if (plan.forced_output_format) {
      s.output_format = plan.forced_output_format->format;
      if (notes && plan.forced_output_format->note) notes->push_back(plan.forced_output_format->note->key);
    } else {
      return s;
    }
  }
  ADD_FAILURE() << "forced values did not settle";
  return s;
}

TEST(OptionRules, ForcedValuesSettleOnPermittedOnes) {
  using Notes = std::vector<std::string_view>;
  // An animation format chosen under "Final Frame Only" quietly becomes JPG.
  Notes notes;
  EXPECT_EQ(settle(state(MEDIA, FPS_MODE_FINAL_FRAME, webp), &notes).output_format, jpg);
  EXPECT_EQ(settle(state(NONE, FPS_MODE_FINAL_FRAME, gif), &notes).output_format, jpg);
  // Both calls above share `notes`, so this shows that neither logged anything.
  EXPECT_EQ(notes, Notes{});

  // An image sequence under "Final Frame Only" with JPG ends as Normal and
  // GIF, and the switch to GIF is told once.
  const OptionState sequence = settle(state(IMAGES, FPS_MODE_FINAL_FRAME, jpg), &notes);
  EXPECT_EQ(sequence.fps_mode, FPS_MODE_NORMAL);
  EXPECT_EQ(sequence.output_format, gif);
  // One entry although several rounds were needed: the change of method brings no note of its own.
  EXPECT_EQ(notes, Notes{"log.image_sequence_requires_animation"});

  // GIF also where the site would rather have another format (Pixiv's default is JPG).
  notes.clear();
  EXPECT_EQ(settle(state(IMAGES, FPS_MODE_SITE_OPTIMIZE, png, "pixiv_ugoira"), &notes).output_format, gif);
  EXPECT_EQ(notes, Notes{"log.image_sequence_requires_animation"});

  // A site that takes GIF only turns PNG into GIF.
  notes.clear();
  EXPECT_EQ(settle(state(MEDIA, FPS_MODE_SITE_OPTIMIZE, png, "x_twitter"), &notes).output_format, gif);
  // For media the change to GIF is silent; the note above belongs to image sequences.
  EXPECT_EQ(notes, Notes{});
}

TEST(OptionRules, IntervalControlsAndHint) {
  struct Row {
    int method;
    std::string unit;
    std::string text;
    bool entry_enabled;
    bool quick_enabled;
    std::string_view hint;
    HintColour colour;
    std::string_view unit_text;
  };
  // The quick buttons need the time unit as well as an enabled entry, but not a valid number:
  // "abc" leaves them enabled. The method is looked at before the text, so Final Frame Only with
  // "x" shows its own hint and not the one for an invalid interval. Green marks the methods that
  // set the interval aside; an invalid text stays blue.
  const Row rows[] = {
      {FPS_MODE_NORMAL, "frame", "2", true, false, "hint.interval_variable", HintColour::blue, "label.unit_frames"},
      {FPS_MODE_NORMAL, "time", "0.5", true, true, "hint.interval_variable", HintColour::blue, "label.unit_seconds"},
      {FPS_MODE_NORMAL, "time", "abc", true, true, "hint.interval_invalid", HintColour::blue, "label.unit_seconds"},
      {FPS_MODE_NORMAL, "frame", "", true, false, "hint.interval_invalid", HintColour::blue, "label.unit_frames"},
      {FPS_MODE_SITE_OPTIMIZE, "time", "2", false, false, "hint.interval_site_auto", HintColour::green,
       "label.unit_seconds"},
      {FPS_MODE_FINAL_FRAME, "time", "x", false, false, "hint.interval_final_frame", HintColour::green,
       "label.unit_seconds"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.method << " " << row.unit << " '" << row.text << "'");
    // The preset has an effect in the site row alone, since state() ignores it for the other
    // methods.
    OptionState s = state(MEDIA, row.method, jpg, "pixiv_ugoira");
    s.interval_unit = row.unit;
    s.frame_interval_value = row.text;
    const OptionControlPlan plan = decide_option_controls(s, AUTO);
    EXPECT_EQ(plan.interval_controls_enabled, row.entry_enabled);
    EXPECT_EQ(plan.quick_buttons_enabled, row.quick_enabled);
    EXPECT_EQ(plan.interval_hint.key, row.hint);
    EXPECT_EQ(plan.interval_hint_colour, row.colour);
    EXPECT_EQ(plan.interval_unit_text.key, row.unit_text);
  }
  EXPECT_EQ(seconds_text(0.5), "0.5");
  // A whole number of seconds is written without a decimal point.
  EXPECT_EQ(seconds_text(2), "2");
}

TEST(OptionRules, DetailRowsPerFormat) {
  const OptionControlPlan jpg_plan = decide_option_controls(state(MEDIA, FPS_MODE_NORMAL, jpg), AUTO);
  // A reference into `jpg_plan`, which is therefore kept in a variable of its own.
  const OutputDetails& jpg_details = jpg_plan.details;
  EXPECT_EQ(jpg_details.label.key, "label.jpg_quality");
  // Quality runs from 100 down to 50 in steps of 5, which makes 11 choices.
  EXPECT_EQ(jpg_details.choices, (Choices{"100", "95", "90", "85", "80", "75", "70", "65", "60", "55", "50"}));
  EXPECT_EQ(jpg_details.default_choice, "95");
  EXPECT_FALSE(jpg_details.hint);
  EXPECT_FALSE(jpg_details.frame_rate_row);
  EXPECT_FALSE(jpg_plan.animation_row_shown);

  // The details are copied here, because the plan they come from is a temporary that ends with
  // this statement.
  const OutputDetails png_details = decide_option_controls(state(NONE, FPS_MODE_NORMAL, png), AUTO).details;
  EXPECT_EQ(png_details.choices.size(), 10u);
  EXPECT_EQ(png_details.default_choice, "3");
  EXPECT_EQ(png_details.hint->key, "hint.png_compression");
  EXPECT_TRUE(png_details.hint_small);

  // Another word for the automatic choice shows that the list and its default use the caller's
  // text and not a fixed "Auto".
  const OptionControlPlan gif_plan = decide_option_controls(state(MEDIA, FPS_MODE_NORMAL, gif), "自動");
  EXPECT_EQ(gif_plan.details.choices, (Choices{"自動", "256", "192", "128", "64", "32"}));
  EXPECT_EQ(gif_plan.details.default_choice, "自動");
  EXPECT_TRUE(gif_plan.details.frame_rate_row);
  // With media the frame rate may still be automatic, unlike the image sequence below.
  EXPECT_FALSE(gif_plan.details.frame_rate_fixed_custom);
  EXPECT_TRUE(gif_plan.animation_row_shown);
  EXPECT_TRUE(gif_plan.alpha_option_shown);

  // An image sequence has no automatic frame rate.
  const OptionControlPlan webp_plan = decide_option_controls(state(IMAGES, FPS_MODE_NORMAL, webp), AUTO);
  EXPECT_EQ(webp_plan.details.choices.front(), "Auto");
  EXPECT_EQ(webp_plan.details.choices.size(), 12u);
  EXPECT_TRUE(webp_plan.details.frame_rate_fixed_custom);
  EXPECT_TRUE(webp_plan.animation_row_shown);
  EXPECT_FALSE(webp_plan.alpha_option_shown);
}

}  // namespace
}  // namespace vistrel
