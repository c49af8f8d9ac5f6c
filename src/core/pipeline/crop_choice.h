// Choosing an input's crop: the user's manual crop wins; otherwise, when the
// option is on, the letterbox bars found automatically.
#pragma once

#include <functional>
#include <optional>

#include "core/records/crop_info.h"

namespace vistrel {

class Reporter;

// A crop with the rule that turns it into pixels: the user's crops keep the
// size the crop dialog showed, detected ones truncate each edge.
struct AppliedCrop {
  AppliedCrop(CropInfo info = {}, CropRounding rounding = CropRounding::each_edge) : info(info), rounding(rounding) {}
  CropInfo info;
  CropRounding rounding;
};

struct CropChoice {
  std::optional<CropInfo> manual;  // the user's crop, announced when it applies
  bool detect_letterbox = false;   // the option to remove letterbox bars
  AppliedCrop otherwise;           // applied silently when neither of the above does
};

// The manual crop (announced), else, when the option is on, the crop that
// `detect` finds (the detection and its outcome announced), else `otherwise`.
AppliedCrop choose_crop(Reporter& reporter, const CropChoice& choice, const std::function<CropInfo()>& detect);

}  // namespace vistrel
