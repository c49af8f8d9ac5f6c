// Crop info: the fractions of a frame to cut away at each edge.
#pragma once

#include <map>
#include <string>

namespace vistrel {

// Fractions of the frame's height (top, bottom) and width (left, right).
struct CropInfo {
  double top = 0.0;
  double bottom = 0.0;
  double left = 0.0;
  double right = 0.0;
};

// Manual crops by crop key (core/crop/manual_crop_assignments.h).
using ManualCropMap = std::map<std::string, CropInfo>;

}  // namespace vistrel
