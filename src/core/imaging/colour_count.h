// Whether a picture holds more distinct colours than a given number.
#pragma once

#include <cstddef>

#include <opencv2/core.hpp>

namespace vistrel {

// Counts the distinct colours of an 8-bit picture of three or four channels
// (the fourth is not part of a colour) and stops as soon as there are more
// than `limit`. Pixels where `skip` (CV_8U, the picture's size) is non-zero
// are left out; an empty `skip` leaves none out.
bool has_more_colours_than(const cv::Mat& picture, std::size_t limit, const cv::Mat& skip = {});

}  // namespace vistrel
