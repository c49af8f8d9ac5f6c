// Looking up the user's manual crop of an input during a run, and the log
// line when a run applies one. Keys: manual_crop_assignments.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/crop_info.h"

namespace vistrel {

class Reporter;

// The stored crop, normalised; nothing when there is none or it crops nothing.
std::optional<CropInfo> _get_manual_crop_for_key(const ManualCropMap& crops, const std::string& key);
std::optional<CropInfo> _get_manual_crop_for_media(const ManualCropMap& crops, std::string_view path);
// The crop of exactly this set of images.
std::optional<CropInfo> _get_manual_crop_for_images(const ManualCropMap& crops, const std::vector<std::string>& paths);

void _log_manual_crop_applied(Reporter& reporter, const CropInfo& crop);

}  // namespace vistrel
