// What the input list holds: nothing yet, video/animation files, or the images
// of one image sequence.
#pragma once

#include <optional>
#include <string_view>

namespace vistrel {

enum class InputMode { media, images };

inline std::string_view input_mode_name(InputMode mode) { return mode == InputMode::media ? "media" : "images"; }

}  // namespace vistrel
