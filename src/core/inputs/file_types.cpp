/*
 * Decides by suffix whether a path is media or an image, and builds the file dialog filters. Both
 * come from the same two tables, so a suffix added to a table is accepted and offered in the
 * dialog at once.
 */
#include "core/inputs/file_types.h"

#include <array>

#include "core/text/strings.h"

namespace vistrel {
namespace {

// Shares no suffix with IMAGE_EXTENSIONS, so a path is never of both kinds; entries must be lower
// case with their dot, as has_suffix compares them to a lowered path.
constexpr std::array<std::string_view, 15> MEDIA_EXTENSIONS = {
    ".mp4", ".avi", ".mov", ".mkv", ".wmv", ".flv", ".webm", ".mpeg",
    ".mpg", ".m4v", ".ts",  ".3gp", ".ogv", ".gif", ".webp"};
constexpr std::array<std::string_view, 3> IMAGE_EXTENSIONS = {".jpg", ".jpeg", ".png"};

bool has_suffix(std::string_view path, std::span<const std::string_view> suffixes) {
  const std::string lower = ascii_lower(path);
  for (std::string_view suffix : suffixes)
    if (std::string_view(lower).ends_with(suffix)) return true;
  return false;
}

// Puts a blank between patterns but not before the first: ".jpg" and ".png" give "*.jpg *.png".
std::string dialog_pattern(std::span<const std::string_view> suffixes) {
  std::string pattern;
  for (std::string_view suffix : suffixes) {
    if (!pattern.empty()) pattern += ' ';
    pattern += '*';
    pattern += suffix;
  }
  return pattern;
}

}  // namespace

std::span<const std::string_view> _media_extensions() { return MEDIA_EXTENSIONS; }
std::span<const std::string_view> _image_extensions() { return IMAGE_EXTENSIONS; }

bool _is_media_file(std::string_view path) { return has_suffix(path, MEDIA_EXTENSIONS); }
bool _is_image_file(std::string_view path) { return has_suffix(path, IMAGE_EXTENSIONS); }
bool is_gif_or_webp(std::string_view path) {
  static constexpr std::string_view ANIMATED[] = {".gif", ".webp"};
  return has_suffix(path, ANIMATED);
}

std::string media_dialog_pattern() { return dialog_pattern(MEDIA_EXTENSIONS); }
std::string image_dialog_pattern() { return dialog_pattern(IMAGE_EXTENSIONS); }

}  // namespace vistrel
