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

// Makes the cache folder of one update and the "updates" folder above it
// (the program's own cache folder above that as any folder). Anyone who can
// write there may have put a link, a file or a folder of theirs under
// either name: such a name is never followed or used (UpdateError, see
// _refuse_foreign_cache_file).
void _make_update_cache_dir(const std::filesystem::path& cache_dir);

// Throws UpdateError when something other than a regular file of this user
// with one name is at `path` (a symbolic link, dangling or not, a hard link
// to a file elsewhere, a folder, another user's file): writing through it
// would truncate, extend or create a file of someone else's choosing. The
// name itself is removed first when that is safe (a link or a file: only the
// name goes, never what it points to), so the next attempt starts clean; the
// message says so, and names the path and what it is. Nothing is done when
// nothing is there.
void _refuse_foreign_cache_file(const std::filesystem::path& path);

// Removes the sibling folders of `active_cache_dir` last modified 14 days ago
// or earlier; every error is ignored.
void _cleanup_old_update_caches(const std::filesystem::path& active_cache_dir);

// Makes the folder as _make_update_cache_dir does, then locks its lock file,
// writing the holder's process id and the time into it; throws UpdateError
// when another living process holds it, or when the lock file is not a
// regular file of this user's (_refuse_foreign_cache_file). The lock is the
// operating system's, dropped when its holder dies however it dies, so a
// file left behind by a killed download never blocks the next.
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
