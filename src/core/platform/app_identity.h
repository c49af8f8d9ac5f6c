// Who the program is: its version and the names it is known by.
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

inline constexpr std::string_view APP_NAME = "Vistrel";
inline constexpr std::string_view APP_VERSION = "1.50";
inline constexpr std::string_view SETTINGS_FILENAME = "settings.ini";

// Taskbar identity; it carries the version so that two installed versions do
// not share one taskbar group.
inline std::string app_user_model_id() { return "vistrel.video.extractor." + std::string(APP_VERSION); }

}  // namespace vistrel
