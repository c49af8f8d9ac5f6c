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
// folder's name. Only a guess when other programs or runs share `base_dir`:
// use _reserve_output_directory to own the folder.
std::pair<std::filesystem::path, std::string> _resolve_output_directory(const std::filesystem::path& base_dir,
                                                                        std::string_view preferred_name);

// Creates and so owns the folder _resolve_output_directory would name: each
// candidate is taken by one directory creation that fails when the name
// exists, so two runs racing for "clip" end in "clip" and "clip_1", never in
// one shared folder. Creates `base_dir` first. Throws std::filesystem::
// filesystem_error when a folder cannot be created for another reason.
std::pair<std::filesystem::path, std::string> _reserve_output_directory(const std::filesystem::path& base_dir,
                                                                        std::string_view preferred_name);

// Removes `folder` when it is empty; a folder with anything in it stays.
// Returns whether it was removed.
bool remove_if_empty(const std::filesystem::path& folder);

}  // namespace vistrel
