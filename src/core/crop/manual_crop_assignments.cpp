/*
 * Derives the text keys that tie crops to inputs, and from them the rows offered for cropping,
 * their labels and the overall status. Rows come from _manual_crop_items, and their keys are what
 * pruning and the status compare with the settings map. Because keys are compared as plain text,
 * each path goes through _normalize_manual_crop_path before it enters one.
 */
#include "core/crop/manual_crop_assignments.h"

#include <algorithm>
#include <set>

#include "core/inputs/file_types.h"
#include "core/inputs/natural_sort.h"
#include "core/platform/paths.h"
#include "core/platform/user_paths.h"

namespace vistrel {
namespace {

// Keys are texts: the kind, then the normalised paths, separated by a
// character no path can hold.
constexpr char SEPARATOR = '\0';

std::string file_name(std::string_view path) { return path_text(path_from_text(path).filename()); }

}  // namespace

std::string _normalize_manual_crop_path(std::string_view path) {
  return platform::normcase(path_text(absolute_normal_path(path_from_text(path))));
}

std::string _manual_crop_key_for_media(std::string_view path) {
  std::string key = "media";
  key += SEPARATOR;
  key += _normalize_manual_crop_path(path);
  return key;
}

// Files without an image suffix are left out and the rest sorted in a copy, so the order of the
// argument does not matter. Two images give the word "images", then a separator and a path for
// each; with no image the key is the bare word.
std::string _manual_crop_key_for_images(std::span<const std::string> paths) {
  std::vector<std::string> images;
  for (const std::string& path : paths)
    if (_is_image_file(path)) images.push_back(path);
  natural_sort(images);
  std::string key = "images";
  for (const std::string& path : images) {
    key += SEPARATOR;
    key += _normalize_manual_crop_path(path);
  }
  return key;
}

std::vector<ManualCropItem> _manual_crop_items(const std::vector<std::string>& video_paths,
                                               std::optional<InputMode> input_mode, const Translator& translator) {
  std::vector<ManualCropItem> items;
  if (video_paths.empty()) return items;
  // An unset mode compares unequal to images, so the list is then treated as media.
  if (input_mode == InputMode::images) {
    ManualCropItem item;
    item.kind = InputMode::images;
    item.paths = video_paths;
    natural_sort(item.paths);
    item.key = _manual_crop_key_for_images(item.paths);
    item.label = translator.tr("label.input_images", "画像シーケンス") + " (" + std::to_string(video_paths.size()) + ")";
    items.push_back(std::move(item));
    return items;
  }
  for (const std::string& path : video_paths)
    items.push_back({InputMode::media, _manual_crop_key_for_media(path), file_name(path), {path}});
  return items;
}

bool _has_manual_crop_for_key(const ManualCropMap& settings, const std::string& key) {
  const auto it = settings.find(key);
  if (it == settings.end()) return false;
  const CropInfo& crop = it->second;
  return crop.top > 0 || crop.bottom > 0 || crop.left > 0 || crop.right > 0;
}

void _prune_manual_crop_settings(ManualCropMap& settings, const std::vector<ManualCropItem>& items) {
  std::set<std::string> current;
  for (const auto& item : items) current.insert(item.key);
  // With no items the set is empty, so every stored crop is dropped.
  std::erase_if(settings, [&](const auto& entry) { return !current.contains(entry.first); });
}

std::string _format_manual_crop_label(std::string_view label, const std::string& key,
                                      const ManualCropMap& settings, const Translator& translator) {
  std::string text(label);
  if (_has_manual_crop_for_key(settings, key)) {
    text += ' ';
    text += translator.tr("label.manual_crop_configured_suffix", "[クロップ]");
  }
  return text;
}

ManualCropStatus manual_crop_status(const std::vector<ManualCropItem>& items, const ManualCropMap& settings,
                                    const Translator& translator) {
  // Counts items, not map entries, so crops stored for inputs no longer listed do not raise the
  // number.
  const auto configured = std::count_if(items.begin(), items.end(), [&](const ManualCropItem& item) {
    return _has_manual_crop_for_key(settings, item.key);
  });
  ManualCropStatus status;
  const auto total = static_cast<long long>(items.size());
  status.text = total > 0 ? translator.tr("label.manual_crop_status", "手動クロップ: {set_count}/{total}件 設定済み",
                                          {{"set_count", static_cast<long long>(configured)}, {"total", total}})
                          : translator.tr("label.manual_crop_status_empty", "手動クロップ: 未設定");
  status.crop_button_enabled = total > 0;
  // With 3 items, 2 configured leave automatic cropping enabled and 3 turn it off. With no items,
  // 0 equals 0, so the test for a total above 0 is what keeps it enabled.
  status.auto_crop_enabled = !(total > 0 && configured == total);
  return status;
}

}  // namespace vistrel
