// The posting-site constraints as records: the processing method, the manual
// limits as typed, what selects the active site, and the active site's
// settings record. The rules that fill them live in core/sites.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vistrel {

inline constexpr int FPS_MODE_NORMAL = 0;
inline constexpr int FPS_MODE_SITE_OPTIMIZE = -1;
inline constexpr int FPS_MODE_FINAL_FRAME = -2;

// The manual limits as typed in their four entries.
struct ManualLimitTexts {
  std::string frame_limit;
  std::string size_limit;
  std::string max_width;
  std::string max_height;
};

// What decides the site settings record: read from the live controls on the
// UI thread, from the processing settings record during a run.
struct SiteSelection {
  int fps_mode = FPS_MODE_NORMAL;
  std::string site_preset_key;
  ManualLimitTexts manual;
  std::string output_format;  // the current output format setting
};

struct ManualSiteConstraints {
  std::optional<int> static_frame_limit;
  std::optional<int> animation_frame_limit;
  std::optional<double> static_size_limit_mb;
  std::optional<double> animation_size_limit_mb;
  std::optional<int> max_width;
  std::optional<int> max_height;
};

// The site settings record; absent whenever the method is not "Optimize for Posting".
struct SiteSettings {
  std::string site_preset_key;
  std::string site_preset_label;
  std::string site_notes;
  bool allow_still_output = false;
  std::vector<std::string> supported_still_formats;
  std::vector<std::string> supported_animation_formats;
  std::string default_output_format;
  std::optional<int> static_frame_limit;
  std::optional<int> animation_frame_limit;
  std::optional<double> static_size_limit_mb;
  std::optional<double> animation_size_limit_mb;
  std::optional<double> max_file_size_mb;
  std::optional<int> max_width;
  std::optional<int> max_height;
  std::string output_format;
  bool is_animation_output = false;
};

}  // namespace vistrel
