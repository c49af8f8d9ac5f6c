// The processing settings record: every option as it stood when Start was
// pressed. The run reads only this, never the live controls.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/crop_info.h"
#include "core/records/site_constraints.h"
#include "core/records/input_mode.h"

namespace vistrel {

struct ProcessingSettings {
  std::optional<InputMode> input_mode;
  std::vector<std::string> video_paths;
  std::string output_folder;
  ManualCropMap manual_crop_settings;
  int fps_mode = FPS_MODE_NORMAL;
  std::string output_format = "jpg";
  std::string frame_interval_value = "1";
  std::string interval_unit = "frame";
  bool use_video_name = false;
  bool auto_crop_letterbox = false;
  bool remove_duplicates_var = false;
  int similarity_threshold = 5;
  bool pause_after_animation = false;
  std::string site_preset_key = "pixiv_ugoira";
  std::string manual_frame_limit;
  std::string manual_size_limit;
  std::string manual_max_width;
  std::string manual_max_height;
  std::string jpg_quality_value = "95";
  std::string png_compression_value = "3";
  std::string gif_color_choice;  // empty: the localised "Auto" label is filled in when captured
  std::string webp_quality_choice;
  std::string gif_fps_mode = "auto";
  std::string webp_fps_mode = "auto";
  int gif_fps_value = 24;
  int webp_fps_value = 24;
  int gif_alpha_threshold = 0;

  SiteSelection site_selection() const {
    return {fps_mode, site_preset_key, {manual_frame_limit, manual_size_limit, manual_max_width, manual_max_height},
            output_format};
  }
};

}  // namespace vistrel
