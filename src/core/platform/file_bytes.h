// Whole files to and from bytes in memory: a failed write never leaves a
// truncated file behind, and a short read is never taken for the file.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace vistrel {

// Writes bytes to `path` through a hidden temporary file in the same folder
// that is renamed over `path` once complete, so that neither a failed write
// nor a killed process ever leaves a truncated file under the final name (an
// existing file stays as it was until the rename). Errors carry the OS's
// reason.
void write_file_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

// The whole file; nothing when it is missing, cannot be read, or was read
// shorter than its size.
std::optional<std::vector<unsigned char>> read_file_bytes(const std::filesystem::path& path);

}  // namespace vistrel
