// The posting-site constraints as records: the processing method, the manual
// limits as typed and as parsed once, what selects the active site, and the
// active site's settings record. The rules that fill them live in core/sites.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/site_limits.h"

namespace vistrel {

// The processing method, with the values settings.ini stores: every frame
// at an interval, fitting to a posting site, or only the final frame. The
// window holds it as a plain number, hence an enum that converts to one.
enum FpsMode : int { FPS_MODE_NORMAL = 0, FPS_MODE_SITE_OPTIMIZE = -1, FPS_MODE_FINAL_FRAME = -2 };

// The manual limits as typed in their four entries.
struct ManualLimitTexts {
  std::string frame_limit;
  std::string size_limit;
  std::string max_width;
  std::string max_height;
};

// A manual limit typed with a fraction where only whole numbers count: it is
// ignored, and the run says so for each input.
struct IgnoredManualLimit {
  std::string label_key;       // the entry's label in the catalogue
  std::string label_japanese;
  std::string typed;           // without surrounding blanks
};

// The manual limits parsed once (parse_manual_limits in core/sites): at
// Start for a run, at each change for the window's notice.
struct ManualLimits {
  SiteLimits limits;
  std::vector<IgnoredManualLimit> ignored;
};

// What decides the site settings record: read from the live controls on the
// UI thread, from the processing settings record during a run.
struct SiteSelection {
  int fps_mode = FPS_MODE_NORMAL;
  std::string site_preset_key;
  SiteLimits manual;  // the manual limits, parsed
  std::string output_format; // the current output format setting
};

// The site settings record; absent whenever the method is not "Optimize for
// Posting".
struct SiteSettings : SiteLimits {
  std::string site_preset_key;
  std::string site_preset_label;
  std::string site_notes;
  bool allow_still_output = false;
  std::vector<std::string> supported_still_formats;
  std::vector<std::string> supported_animation_formats;
  std::string default_output_format;
  std::string output_format;
  bool is_animation_output = false;
};

} // namespace vistrel
