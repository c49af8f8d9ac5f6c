// Writing a whole file from bytes in memory, so that a failed write never
// leaves a truncated file behind.
#pragma once

#include <filesystem>
#include <vector>

namespace vistrel {

// Writes bytes to `path` through a hidden temporary file in the same folder
// that is renamed over `path` once complete, so that neither a failed write
// nor a killed process ever leaves a truncated file under the final name (an
// existing file stays as it was until the rename). Errors carry the OS's
// reason.
void write_file_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

}  // namespace vistrel
