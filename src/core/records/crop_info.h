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

// The region of a frame of `size` that a crop keeps: rows from
// int(H * top) to H - int(H * bottom), columns from int(W * left) to
// W - int(W * right), ends exclusive, after normalising. The whole frame when
// that region would be empty.
cv::Rect crop_region_by_ratio(cv::Size size,
                              const std::optional<CropInfo> &crop_info);
// Any image or frame cropped by that rule; a view of `image`, not a copy.
cv::Mat crop_frame_by_ratio(const cv::Mat &image,
                            const std::optional<CropInfo> &crop_info);

} // namespace vistrel
