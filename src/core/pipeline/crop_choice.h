// Choosing an input's crop: the user's manual crop wins; otherwise, when the
// option is on, the letterbox bars found automatically.
#pragma once

#include <functional>

#include "core/records/crop_info.h"

namespace vistrel {

class Reporter;

// Announces the detection, runs `detect` and reports what it found; four
// zeros when nothing was found.
CropInfo detect_and_report_letterbox(Reporter& reporter, const std::function<CropInfo()>& detect);

}  // namespace vistrel
