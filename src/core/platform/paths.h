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

// The longest name a folder entry may have, in bytes (UTF-8).
inline constexpr std::size_t MAX_FILE_NAME_BYTES = 255;
// Room kept for what output names add to an input's stem: "_000123.png",
// "_final.jpg", ".webp", a folder's "_12".
inline constexpr std::size_t OUTPUT_NAME_SUFFIX_BYTES = 16;
// `stem` cut, at a character boundary, so that every output name made from
// it fits the file system's limit.
std::string fit_output_stem(std::string stem);
std::filesystem::path path_from_text(std::string_view text);

}  // namespace vistrel
