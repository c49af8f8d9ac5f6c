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

// A folder in `base_dir` that does not exist yet: `preferred_name` ("output"
// when empty), else the name with "_1", "_2" ... Returns the path and the
// folder's name; the caller creates it.
std::pair<std::filesystem::path, std::string> _resolve_output_directory(const std::filesystem::path& base_dir,
                                                                        std::string_view preferred_name);

}  // namespace vistrel
