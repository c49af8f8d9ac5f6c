// Reading a still image file (JPEG, PNG) as a decoded image: 8-bit gray, BGR
// or BGRA as the file holds it. 16-bit files keep their high byte.
#pragma once

#include <filesystem>

#include <opencv2/core.hpp>

#include "core/imaging/image_read_error.h"

namespace vistrel {

// Throws ImageReadError when the file cannot be read or decoded.
cv::Mat read_image_file(const std::filesystem::path& path);

}  // namespace vistrel
