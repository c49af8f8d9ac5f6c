// Animated GIF reading over giflib, with our own frame compositing.
#pragma once

#include <memory>

#include "core/imaging/animated_image_reader.h"
#include "core/imaging/byte_source.h"

namespace vistrel {

// Reads the frame table of a GIF; throws ImageReadError when it is unusable.
std::unique_ptr<AnimatedImageReader> open_gif(std::unique_ptr<ByteSource> source);

}  // namespace vistrel
