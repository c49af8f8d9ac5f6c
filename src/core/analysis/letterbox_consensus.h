// Measuring the dark bars on the edges of frames and agreeing on one crop.
//
// Each frame is judged on a blurred gray copy: a row or column is a bar line
// when it is dark compared with the frame's own centre. The bars of all
// sampled frames are reduced to their medians, snapped to a known letterbox
// shape when one is within 0.02, and widened by a small safety margin.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "core/records/crop_info.h"
#include "core/dispatch/reporter.h"

namespace vistrel {

inline constexpr int LETTERBOX_SAMPLE_FRAMES = 20;
inline constexpr int LETTERBOX_BLACK_THRESHOLD = 10;  // gray level 0..255

struct LetterboxPattern {
  const char* name;  // shown as it is in every language
  CropInfo crop;
};
// Tried in this order; the first within the tolerance on all four edges wins.
extern const std::array<LetterboxPattern, 5> LETTERBOX_PATTERNS;

// The bars of one frame as fractions, with the frame's size.
struct LetterboxMeasurement {
  CropInfo bars;
  int height = 0;
  int width = 0;
};

// Measures an 8-bit BGR (or gray) frame; none when its centre is too dark to judge.
std::optional<LetterboxMeasurement> _measure_letterbox_frame(const cv::Mat& frame, int black_threshold);
// The crop agreed from the measurements: four zeros when there are none
// (nothing logged); otherwise logs the pattern or the custom medians.
CropInfo _letterbox_consensus(const std::vector<LetterboxMeasurement>& measurements, Reporter& reporter);
// Measures every frame (empty ones are skipped) and agrees on the crop.
CropInfo _compute_letterbox_crop_from_bgr_frames(const std::vector<cv::Mat>& frames, int black_threshold,
                                                 Reporter& reporter);

}  // namespace vistrel
