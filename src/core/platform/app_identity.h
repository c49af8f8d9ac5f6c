// Who the program is: its version and the names it is known by.
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

inline constexpr std::string_view APP_NAME = "Vistrel";
// The one place the version lives: the build reads it from here for the
// package, the desktop metadata and the manual page.
inline constexpr std::string_view APP_VERSION = "1.50";
// The day this version was released (YYYY-MM-DD), for the AppStream release entry.
inline constexpr std::string_view APP_RELEASE_DATE = "2026-12-15";
// The desktop's name for the program: the .desktop file, the AppStream
// component and the icon are all called this.
inline constexpr std::string_view APP_ID = "org.vistrel.Vistrel";
inline constexpr std::string_view SETTINGS_FILENAME = "settings.ini";

// Taskbar identity; it carries the version so that two installed versions do
// not share one taskbar group.
inline std::string app_user_model_id() { return "vistrel.video.extractor." + std::string(APP_VERSION); }

}  // namespace vistrel
