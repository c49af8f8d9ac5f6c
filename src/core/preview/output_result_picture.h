// Opening an output file for the output result pane, from its bytes in
// memory or from the file: animated GIF and WebP through our own readers,
// which stay open for playback; anything else decoded as one still.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/imaging/animated_image_reader.h"

namespace vistrel {

enum class OutputResultFormat { gif, webp, png, jpeg, bmp, tiff };

// Told from the content's first bytes; nothing for other content.
std::optional<OutputResultFormat> sniff_output_result_format(const std::vector<std::uint8_t>& bytes);
std::optional<OutputResultFormat> sniff_output_result_format(const std::filesystem::path& path);
// "GIF", "WEBP", "PNG", "JPEG", "BMP", "TIFF".
std::string output_result_format_name(OutputResultFormat format);
bool is_animation_format(OutputResultFormat format);

// Exactly one of the two is set: an animation of more than one frame, kept
// open, or a still (8-bit gray, BGR or BGRA; a one-frame GIF or WebP gives
// its only frame).
struct OpenedOutputResult {
  std::unique_ptr<AnimatedImageReader> animation;
  cv::Mat still;
};

// Opens from `bytes` when given (taken over), else from the file. Throws
// ImageReadError (or std::exception) when the picture cannot be read.
OpenedOutputResult open_output_result_picture(const std::filesystem::path& path,
                                              std::optional<std::vector<std::uint8_t>> bytes);

}  // namespace vistrel
