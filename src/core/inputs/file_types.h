// Which files the input list accepts: decided by the end of the path alone.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vistrel {

// Videos and animations (GIF and WebP count as media, still or animated).
std::span<const std::string_view> _media_extensions();
// The still images of an image sequence.
std::span<const std::string_view> _image_extensions();

// By suffix, without regard to case; nothing else about the file is examined.
bool _is_media_file(std::string_view path);
bool _is_image_file(std::string_view path);
// Animated-image inputs, read through our own GIF and WebP readers: ".gif" and ".webp" in any case.
bool is_gif_or_webp(std::string_view path);

// File dialog patterns made from the suffix lists: "*.mp4 *.avi ...".
std::string media_dialog_pattern();
std::string image_dialog_pattern();

}  // namespace vistrel
