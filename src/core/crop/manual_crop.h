// Manual crops assigned by the user, by input: how an input is identified,
// how its crop is looked up, and the log line when a run applies one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/crop_info.h"

namespace vistrel {

class Reporter;

// Absolute, normalised, and spelt as the file system compares names.
std::string _normalize_manual_crop_path(std::string_view path);
// The key of one video or animation input.
std::string _manual_crop_key_for_media(std::string_view path);
// The key of an image sequence: its image files (other paths are left out),
// in the natural order the caller gives; another set of images, another key.
std::string _manual_crop_key_for_images(const std::vector<std::string>& naturally_sorted_paths);

// The stored crop, normalised; nothing when there is none or it crops nothing.
std::optional<CropInfo> _get_manual_crop_for_key(const ManualCropMap& crops, const std::string& key);
std::optional<CropInfo> _get_manual_crop_for_media(const ManualCropMap& crops, std::string_view path);
std::optional<CropInfo> _get_manual_crop_for_images(const ManualCropMap& crops,
                                                    const std::vector<std::string>& naturally_sorted_paths);

void _log_manual_crop_applied(Reporter& reporter, const CropInfo& crop);

}  // namespace vistrel
