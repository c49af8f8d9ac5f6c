// Manual crop assignments: which input a crop belongs to, what the input list
// offers for cropping, and the status the window shows about them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/crop_info.h"
#include "core/records/input_mode.h"
#include "core/text/tr.h"

namespace vistrel {

// Absolute, lexically normal, and spelled as the file system compares names,
// so that two spellings of one file share an assignment.
std::string _normalize_manual_crop_path(std::string_view path);

// Every media input has a key of its own. An image sequence's key stands for
// the exact set of its images (those with an image suffix, in natural order):
// adding or removing one image gives another key.
std::string _manual_crop_key_for_media(std::string_view path);
std::string _manual_crop_key_for_images(std::span<const std::string> paths);

// One row of what can be cropped.
struct ManualCropItem {
  InputMode kind = InputMode::media;
  std::string key;
  std::string label;               // file name, or "image files (12)"
  std::vector<std::string> paths;  // the one media path, or the sequence in natural order
};

// One item per media entry in list order, or exactly one for an image sequence.
std::vector<ManualCropItem> _manual_crop_items(const std::vector<std::string>& video_paths,
                                               std::optional<InputMode> input_mode, const Translator& translator);

// An entry counts only when it has a crop (some fraction above 0).
bool _has_manual_crop_for_key(const ManualCropMap& settings, const std::string& key);

// Drops every entry whose key is no current item's key.
void _prune_manual_crop_settings(ManualCropMap& settings, const std::vector<ManualCropItem>& items);

// The label followed by " [crop]" when the key has a crop.
std::string _format_manual_crop_label(std::string_view label, const std::string& key,
                                      const ManualCropMap& settings, const Translator& translator);

// What the window shows about the assignments.
struct ManualCropStatus {
  std::string text;               // "Manual Crop: 2/3 input(s) configured" or "... not configured"
  bool crop_button_enabled = false;  // something to crop
  bool auto_crop_enabled = true;     // false when every input has a manual crop
};
ManualCropStatus manual_crop_status(const std::vector<ManualCropItem>& items, const ManualCropMap& settings,
                                    const Translator& translator);

}  // namespace vistrel
