// The download cache of updates: one folder per version and checksum, old
// folders cleared away, a lock file so that two copies of the program never
// download into one folder, the free-space test and quiet removal.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/file_lock.h"

namespace vistrel::update {

// How many bytes are free on the volume of a folder; nothing when unknown.
using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;
std::optional<std::uint64_t> volume_free_bytes(const std::filesystem::path& folder);

// Letters and digits of any script, "-", "_" and "." stay, everything else
// becomes "_"; "." and "_" are then cut from both ends; empty gives "unknown".
std::string _safe_path_part(std::string_view value);

// cache_parent / "vistrel-<version>-<first 16 of the checksum>", each made safe.
std::filesystem::path _get_update_cache_dir(const std::filesystem::path& cache_parent, std::string_view version,
                                            std::string_view sha256);

// Removes the sibling folders of `active_cache_dir` last modified 14 days ago
// or earlier; every error is ignored.
void _cleanup_old_update_caches(const std::filesystem::path& active_cache_dir);

// Locks the folder's lock file, writing the holder's process id and the time
// into it; throws UpdateError when another living process holds it. The
// lock is the operating system's, dropped when its holder dies however it
// dies, so a file left behind by a killed download never blocks the next.
platform::FileLock _acquire_download_lock(const std::filesystem::path& cache_dir, int process_id);
// Deletes the lock file and lets go of the lock.
void _release_download_lock(platform::FileLock& lock);

// Throws UpdateError when the volume of `target_dir` has less than
// `required_bytes` plus 256 MiB free; nothing to test for zero.
void _ensure_free_space(const std::filesystem::path& target_dir, std::uint64_t required_bytes,
                        const FreeSpaceQuery& free_bytes);

void _remove_dir_quietly(const std::filesystem::path& path);
void _remove_file_quietly(const std::filesystem::path& path);

// "512 B", "1.5 KB", "256.0 MB"; GB is the largest unit.
std::string _format_bytes(std::uint64_t size);

// Local time as ISO 8601 without a zone, "2026-12-14T16:20:03.512345"; the
// fraction is left out when it is zero.
std::string local_iso_text(std::chrono::system_clock::time_point time);
// The reverse, also accepting a blank for the "T", no seconds or no time;
// nothing when the text is not such a date-time.
std::optional<std::chrono::system_clock::time_point> parse_local_iso(std::string_view text);

}  // namespace vistrel::update
