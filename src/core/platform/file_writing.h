// Writing a whole file from bytes in memory, so that a failed write never
// leaves a truncated file behind.
#pragma once

#include <filesystem>
#include <vector>

namespace vistrel {

// Writes bytes to `path`; a file that could not be written completely is
// removed. Errors carry the OS's reason.
void write_file_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

}  // namespace vistrel
