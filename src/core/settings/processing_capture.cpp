/*
 * Turns option values, many of them still text, into the typed record the run works from. Values
 * that do not fit are clamped or replaced with a fallback instead of being rejected. The helpers
 * above resolve_processing_settings each settle one kind of value, and nothing is kept between
 * calls.
 */
#include "core/settings/processing_capture.h"

#include <algorithm>

#include "core/sites/site_settings.h"
#include "core/text/numbers.h"
#include "core/text/strings.h"

namespace vistrel {
namespace {

// The text as a whole number clamped to `range`; the default when it is none.
int clamped_whole(std::string_view text, IntRange range, int default_value) {
  const auto number = parse_whole_number(text);
  if (!number) return default_value;
  // Clamping happens in long long, before the cast, so a number beyond int ends at the maximum
  // instead of wrapping. With JPEG_QUALITY_RANGE, "30" gives 50.
  return static_cast<int>(std::clamp<long long>(*number, range.minimum, range.maximum));
}

// An empty result means automatic, and text that is not a whole number counts as that too. With
// GIF_COLOR_RANGE, "300" gives 256 and "1" gives 2.
std::optional<int> auto_or_clamped(std::string_view choice, Language language, IntRange range) {
  if (_normalize_auto_setting(choice, language) == "auto") return std::nullopt;
  const auto number = parse_whole_number(choice);
  if (!number) return std::nullopt;
  return static_cast<int>(std::clamp<long long>(*number, range.minimum, range.maximum));
}

// The stored value counts only in "custom" mode. The file accepts rates up to 120, so 120 comes
// out here as 50.
std::optional<int> custom_fps(std::string_view mode, int value) {
  if (mode != "custom") return std::nullopt;
  return std::clamp(value, ANIMATION_FPS_RANGE.minimum, ANIMATION_FPS_RANGE.maximum);
}

// Matches against the known modes instead of casting, so an unknown number becomes the normal
// mode.
FpsMode fps_mode_of(int value) {
  for (FpsMode mode : {FPS_MODE_NORMAL, FPS_MODE_SITE_OPTIMIZE, FPS_MODE_FINAL_FRAME})
    if (value == mode) return mode;
  return FPS_MODE_NORMAL;
}

}  // namespace

ProcessingSettings resolve_processing_settings(const OptionSettings& options, Language language) {
  // A default-constructed record supplies the fallbacks below, which keeps the option table their
  // only source.
  const OptionSettings defaults;
  ProcessingSettings s;
  s.fps_mode = fps_mode_of(options.fps_mode);
  s.output_format = output_format_from_name(trim(options.output_format)).value_or(OutputFormat::jpg);
  s.frame_interval_value = options.frame_interval_value;
  s.interval_unit = options.interval_unit == "time" ? IntervalUnit::time : IntervalUnit::frame;
  s.use_video_name = options.use_video_name;
  s.auto_crop_letterbox = options.auto_crop_letterbox;
  s.remove_duplicates_var = options.remove_duplicates_var;
  s.similarity_threshold = std::max(0, options.similarity_threshold);
  s.pause_after_animation = options.pause_after_animation;
  s.site_preset_key = options.site_preset_key;
  // The four texts are matched by position and share one type, so a swapped pair would still
  // compile.
  s.manual_limits = parse_manual_limits(
      {options.manual_frame_limit, options.manual_size_limit, options.manual_max_width, options.manual_max_height});
  // std::stoi throws on text that is not a number, so the table's default for this field, now
  // "95", has to stay numeric.
  s.jpg_quality = clamped_whole(options.jpg_quality_value, JPEG_QUALITY_RANGE, std::stoi(defaults.jpg_quality_value));
  s.png_compression =
      clamped_whole(options.png_compression_value, PNG_COMPRESSION_RANGE, std::stoi(defaults.png_compression_value));
  s.gif_colors = auto_or_clamped(options.gif_color_choice, language, GIF_COLOR_RANGE);
  s.webp_quality = auto_or_clamped(options.webp_quality_choice, language, WEBP_QUALITY_RANGE);
  s.gif_fps = custom_fps(options.gif_fps_mode, options.gif_fps_value);
  s.webp_fps = custom_fps(options.webp_fps_mode, options.webp_fps_value);
  s.gif_alpha_threshold = std::clamp(options.gif_alpha_threshold, GIF_ALPHA_THRESHOLD_RANGE.minimum,
                                     GIF_ALPHA_THRESHOLD_RANGE.maximum);
  s.gif_changes_only = options.gif_changes_only;
  s.keep_clip_length = options.keep_clip_length;
  return s;
}

}  // namespace vistrel
