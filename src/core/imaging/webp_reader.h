// Animated and still WebP reading over libwebp's WebPAnimDecoder.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/imaging/animated_image_reader.h"

namespace vistrel {

// Reads the frame table of a WebP file held in memory; throws ImageReadError when it is unusable.
std::unique_ptr<AnimatedImageReader> open_webp(std::vector<std::uint8_t> bytes);

}  // namespace vistrel
