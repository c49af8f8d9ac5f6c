// Crop info: the fractions of a frame to cut away at each edge, how they are
// normalised, and the one rule that turns them into pixels. Manual crops and
// detected letterbox crops both go through here.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace vistrel {

// Fractions of the frame's height (top, bottom) and width (left, right).
struct CropInfo {
  double top = 0.0;
  double bottom = 0.0;
  double left = 0.0;
  double right = 0.0;

  bool operator==(const CropInfo &) const = default;
};

// Manual crops by crop key (the keys of manual_crop_assignments.h in the crop folder).
using ManualCropMap = std::map<std::string, CropInfo>;

// Each fraction clamped to 0..0.999; an opposite pair summing to 0.999 or
// more is scaled to sum to 0.998, so a sliver of the frame always remains.
// Absent crop info, or one holding a value that is not a finite number,
// gives four zeros.
CropInfo _normalize_crop_info(const std::optional<CropInfo> &crop_info);
// Yes when some normalised fraction is above 0.
bool _has_crop_info(const std::optional<CropInfo> &crop_info);

// How a crop's fractions become whole pixels.
enum class CropRounding {
  // Each edge truncated on its own: rows from int(H * top) to
  // H - int(H * bottom), columns likewise. Detected letterbox bars.
  each_edge,
  // The kept size rounded from the exact one, half to even, and the first
  // row and column rounded to the nearest: a rectangle the user drew keeps
  // exactly the size the crop dialog showed (a square stays square, where
  // truncating both edges may add a pixel to one side only).
  as_drawn,
};

// The region of a frame of `size` that a crop keeps, ends exclusive, after
// normalising; the whole frame when that region would be empty (a crop
// drawn on a larger picture may keep under half a pixel of a small one).
cv::Rect crop_region_by_ratio(cv::Size size,
                              const std::optional<CropInfo> &crop_info,
                              CropRounding rounding = CropRounding::each_edge);
// Any image or frame cropped by that rule; a view of `image`, not a copy.
cv::Mat crop_frame_by_ratio(const cv::Mat &image,
                            const std::optional<CropInfo> &crop_info,
                            CropRounding rounding = CropRounding::each_edge);

} // namespace vistrel
