// Choosing an input's crop: the user's manual crop wins; otherwise, when the
// option is on, the letterbox bars found automatically.
#pragma once

#include <functional>
#include <optional>

#include "core/records/crop_info.h"

namespace vistrel {

class Reporter;

struct CropChoice {
  std::optional<CropInfo> manual;  // the user's crop, announced when it applies
  bool detect_letterbox = false;   // the option to remove letterbox bars
  CropInfo otherwise;              // applied silently when neither of the above does
};

// The manual crop (announced), else, when the option is on, the crop that
// `detect` finds (the detection and its outcome announced), else `otherwise`.
CropInfo choose_crop(Reporter& reporter, const CropChoice& choice, const std::function<CropInfo()>& detect);

}  // namespace vistrel
