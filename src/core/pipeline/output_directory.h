// Where outputs go: the base output folder and one fresh folder per input.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace vistrel {

// A folder that exists: `preferred_dir` (created with its parents), else
// Vistrel/output under LOCALAPPDATA or the home folder, else the home folder.
std::filesystem::path _ensure_output_directory(const std::filesystem::path& preferred_dir);

}  // namespace vistrel
