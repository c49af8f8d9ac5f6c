#include "core/crop/manual_crop.h"

#include "core/dispatch/reporter.h"
#include "core/platform/paths.h"
#include "core/platform/platform.h"
#include "core/text/strings.h"

namespace vistrel {
namespace {

bool has_image_suffix(std::string_view path) {
  const std::string extension = ascii_lower(path_text(path_from_text(path).extension()));
  return extension == ".jpg" || extension == ".jpeg" || extension == ".png";
}

}  // namespace

std::string _normalize_manual_crop_path(std::string_view path) {
  return platform::case_normalized_path(path_text(absolute_normal_path(path_from_text(path))));
}

std::string _manual_crop_key_for_media(std::string_view path) { return "media\n" + _normalize_manual_crop_path(path); }

std::string _manual_crop_key_for_images(const std::vector<std::string>& naturally_sorted_paths) {
  // Line breaks cannot occur in these paths, so the joined list names exactly one set.
  std::string key = "images";
  for (const auto& path : naturally_sorted_paths)
    if (has_image_suffix(path)) key += "\n" + _normalize_manual_crop_path(path);
  return key;
}

std::optional<CropInfo> _get_manual_crop_for_key(const ManualCropMap& crops, const std::string& key) {
  const auto it = crops.find(key);
  if (it == crops.end() || !_has_crop_info(it->second)) return std::nullopt;
  return _normalize_crop_info(it->second);
}

std::optional<CropInfo> _get_manual_crop_for_media(const ManualCropMap& crops, std::string_view path) {
  return _get_manual_crop_for_key(crops, _manual_crop_key_for_media(path));
}

std::optional<CropInfo> _get_manual_crop_for_images(const ManualCropMap& crops,
                                                    const std::vector<std::string>& naturally_sorted_paths) {
  return _get_manual_crop_for_key(crops, _manual_crop_key_for_images(naturally_sorted_paths));
}

void _log_manual_crop_applied(Reporter& reporter, const CropInfo& crop) {
  const CropInfo c = _normalize_crop_info(crop);
  reporter.log_message("log.manual_crop_applied", "手動クロップを適用します（上:{top:.1%}, 下:{bottom:.1%}, 左:{left:.1%}, 右:{right:.1%}）",
                       {{"top", c.top}, {"bottom", c.bottom}, {"left", c.left}, {"right", c.right}});
}

}  // namespace vistrel
