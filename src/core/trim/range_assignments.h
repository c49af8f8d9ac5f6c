// Looking up the range the user set for an input. Ranges are stored under
// the inputs' keys (manual_crop_assignments.h), one per media input or one
// for the exact set of an image sequence's images.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/input_range.h"

namespace vistrel {

// The stored range; nothing when there is none or it leaves nothing out.
std::optional<InputRange> range_for_key(const InputRangeMap& ranges, const std::string& key);
std::optional<InputRange> range_for_media(const InputRangeMap& ranges, std::string_view path);
std::optional<InputRange> range_for_images(const InputRangeMap& ranges, const std::vector<std::string>& images);

}  // namespace vistrel
