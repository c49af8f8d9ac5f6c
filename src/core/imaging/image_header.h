// Reading an image's width and height from its header, without decoding it.
#pragma once

#include <filesystem>
#include <optional>

#include <opencv2/core.hpp>

namespace vistrel {

// PNG and JPEG headers are parsed directly; other files, or headers that make
// no sense, are decoded to find out. Nothing when the file is not an image.
std::optional<cv::Size> read_image_size(const std::filesystem::path& path);

}  // namespace vistrel
