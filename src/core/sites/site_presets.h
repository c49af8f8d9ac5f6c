// The posting-site presets and the frame-count constants that bound every output.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vistrel {

inline constexpr int PIXIV_STATIC_FRAME_LIMIT = 150;
inline constexpr int PIXIV_ANIMATION_FRAME_LIMIT = 500;
inline constexpr int PIXIV_STATIC_SIZE_LIMIT_MB = 30;
inline constexpr int PIXIV_ANIMATION_SIZE_LIMIT_MB = 16;
// Frame cap of every animation output, whatever the processing method.
inline constexpr int SOFT_FRAME_LIMIT = 5000;
// Frame cap of a fitted animation when the preset sets no animation frame limit.
inline constexpr int SITE_OPTIMIZE_DEFAULT_ANIMATION_FRAME_LIMIT = 1000;
inline constexpr double SITE_OPTIMIZE_FRAME_ONLY_RELAX_FACTOR = 3.0;
inline constexpr double SITE_OPTIMIZE_ALTERNATE_RELAX_FACTOR = 1.8;

inline constexpr std::string_view DEFAULT_SITE_PRESET_KEY = "pixiv_ugoira";
inline constexpr std::string_view MANUAL_SITE_PRESET_KEY = "manual";

struct SitePreset {
  std::string_view key;
  std::string_view label;     // Japanese display name
  std::string_view label_en;  // English display name
  bool allow_still_output = false;
  std::vector<std::string_view> supported_still_formats;
  std::vector<std::string_view> supported_animation_formats;
  std::string_view default_output_format;
  std::optional<int> static_frame_limit;
  std::optional<int> animation_frame_limit;
  std::optional<double> static_size_limit_mb;
  std::optional<double> animation_size_limit_mb;
  std::optional<double> max_file_size_mb;
  std::optional<int> max_width;
  std::optional<int> max_height;
  std::string_view notes;     // Japanese
  std::string_view notes_en;  // English
};

// In the order the site list shows them.
std::span<const SitePreset> site_presets();
const SitePreset* find_site_preset(std::string_view key);

}  // namespace vistrel
