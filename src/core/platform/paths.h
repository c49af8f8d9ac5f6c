// Path spelling shared by every OS: user input made into absolute, tidy paths.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vistrel {

// Absolute and lexically normal ("a/./b/../c" -> "a/c"), without a trailing separator.
std::filesystem::path absolute_normal_path(const std::filesystem::path& path);

// "~", "~user" and environment variables expanded, then absolute and normal.
std::filesystem::path expand_to_absolute_path(std::string_view text);

// Text of a path as UTF-8, for settings and messages.
std::string path_text(const std::filesystem::path& path);
std::filesystem::path path_from_text(std::string_view text);

}  // namespace vistrel
