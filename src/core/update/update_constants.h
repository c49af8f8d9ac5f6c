// The fixed names and limits of the update subsystem: the service paths, the
// access-token variable, the cache layout and the installation's names.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel::update {

inline constexpr std::string_view PRODUCT_ID = "vistrel";
inline constexpr std::string_view UPDATE_TOKEN_ENV = "VISTREL_UPDATE_TOKEN";
inline constexpr std::string_view UPDATE_TOKEN_HEADER = "X-Quorvel-Update-Token";
inline constexpr std::string_view APP_EXE_NAME = "Vistrel.exe";
inline constexpr std::string_view APP_EXE_CANDIDATES[] = {"Vistrel.exe"};
inline constexpr std::string_view UPDATE_CACHE_DIR_NAME = "updates";
inline constexpr std::string_view DOWNLOAD_LOCK_NAME = "download.lock";
inline constexpr std::chrono::hours UPDATE_CACHE_RETENTION{14 * 24};
inline constexpr std::uint64_t MIN_FREE_SPACE_BUFFER = 268'435'456;  // 256 MiB
inline constexpr std::string_view EXCLUDED_UPDATE_ROOT_NAMES[] = {"output", "settings.ini"};
inline constexpr std::size_t DOWNLOAD_BLOCK_BYTES = 1'048'576;
inline constexpr std::chrono::hours CHECK_INTERVAL{24};
inline constexpr int SNOOZE_DAYS = 21;
inline constexpr std::string_view UPDATES_SECTION = "Updates";

// The service's base address, chosen when the program is built
// (VISTREL_UPDATE_BASE_URL); empty in a build that has none, and then no
// request is ever made.
std::string_view base_update_url();
// base + "/api/vistrel/latest" and base + "/api/vistrel/update"; empty without a base.
std::string default_latest_url();
std::string default_update_url();

}  // namespace vistrel::update
