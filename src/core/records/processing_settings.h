// The processing settings record: every option as it stood when Start was
// pressed, resolved once into the values the run uses. The run reads only
// this, never the live controls, and parses no option text as it goes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/crop_info.h"
#include "core/records/input_mode.h"
#include "core/records/input_range.h"
#include "core/records/output_format.h"
#include "core/records/site_constraints.h"

namespace vistrel {

enum class IntervalUnit { frame, time };

struct ProcessingSettings {
  std::optional<InputMode> input_mode;
  std::vector<std::filesystem::path> video_paths;
  std::filesystem::path output_folder;
  ManualCropMap manual_crop_settings;
  InputRangeMap input_ranges;  // by the same keys as the crops
  FpsMode fps_mode = FPS_MODE_NORMAL;
  OutputFormat output_format = OutputFormat::jpg;
  // As typed: a value that is no positive number is reported for each input.
  std::string frame_interval_value = "1";
  IntervalUnit interval_unit = IntervalUnit::frame;
  bool use_video_name = false;
  bool auto_crop_letterbox = false;
  bool remove_duplicates_var = false;
  int similarity_threshold = 5;
  bool pause_after_animation = false;
  std::string site_preset_key = "pixiv_ugoira";
  // Parsed at Start; a limit ignored for not being a whole number is
  // reported for each input.
  ManualLimits manual_limits;
  int jpg_quality = 95;
  int png_compression = 3;
  std::optional<int> gif_colors;    // absent: the writer's own colour steps
  std::optional<int> webp_quality;  // absent: the writer's own quality steps
  std::optional<int> gif_fps;       // a custom frame rate; absent: automatic
  std::optional<int> webp_fps;
  int gif_alpha_threshold = 0;
  bool gif_changes_only = true;
  // A fitted animation keeps the clip's length: its frames share it.
  bool keep_clip_length = false;

  SiteSelection site_selection() const {
    return {fps_mode, site_preset_key, manual_limits.limits, std::string(output_format_name(output_format))};
  }
  // The custom frame rate of a GIF or WebP animation, if one was chosen.
  std::optional<int> animation_fps_override(OutputFormat format) const {
    if (format == OutputFormat::gif) return gif_fps;
    if (format == OutputFormat::webp) return webp_fps;
    return std::nullopt;
  }
};

}  // namespace vistrel
