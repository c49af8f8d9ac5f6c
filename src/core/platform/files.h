// Creating and replacing files so that other processes and a crash never see
// half of one, and whether a folder takes new files. One implementation per
// OS: files_posix.cpp, files_windows.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vistrel::platform {

// True when a file could be created in `dir` by this process.
bool is_directory_writable(const std::filesystem::path& dir);

// Writes `bytes` to a temporary file beside `target`, flushes it to disk and
// renames it over `target`, so that a crash leaves either the old or the new
// file, never half of one. On failure nothing changes and `error` says why.
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           std::string* error = nullptr);

}  // namespace vistrel::platform
