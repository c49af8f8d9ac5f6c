/*
 * Turns an input's path or paths into its assignment key, looks that key up in the crop map and
 * hands back the normalised crop; also writes the log line for a crop being applied.
 */
#include "core/crop/manual_crop.h"

#include "core/crop/manual_crop_assignments.h"
#include "core/dispatch/reporter.h"

namespace vistrel {

std::optional<CropInfo> _get_manual_crop_for_key(const ManualCropMap& crops, const std::string& key) {
  const auto it = crops.find(key);
  // An entry that crops nothing is treated like a missing one, so callers need to test only the
  // optional.
  if (it == crops.end() || !_has_crop_info(it->second)) return std::nullopt;
  return _normalize_crop_info(it->second);
}

std::optional<CropInfo> _get_manual_crop_for_media(const ManualCropMap& crops, std::string_view path) {
  return _get_manual_crop_for_key(crops, _manual_crop_key_for_media(path));
}

std::optional<CropInfo> _get_manual_crop_for_images(const ManualCropMap& crops, const std::vector<std::string>& paths) {
  return _get_manual_crop_for_key(crops, _manual_crop_key_for_images(paths));
}

void _log_manual_crop_applied(Reporter& reporter, const CropInfo& crop) {
  const CropInfo c = _normalize_crop_info(crop);
  reporter.log_message("log.manual_crop_applied", "手動クロップを適用します（上:{top:.1%}, 下:{bottom:.1%}, 左:{left:.1%}, 右:{right:.1%}）",
                       {{"top", c.top}, {"bottom", c.bottom}, {"left", c.left}, {"right", c.right}});
}

}  // namespace vistrel
