// Looking up the range the user set for an input. Ranges are stored under
// the inputs' keys (manual_crop_assignments.h), one per media input or one
// for the exact set of an image sequence's images.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/crop/manual_crop_assignments.h"
#include "core/records/input_range.h"
#include "core/text/tr.h"

namespace vistrel {

// The stored range; nothing when there is none or it leaves nothing out.
std::optional<InputRange> range_for_key(const InputRangeMap& ranges, const std::string& key);
std::optional<InputRange> range_for_media(const InputRangeMap& ranges, std::string_view path);
std::optional<InputRange> range_for_images(const InputRangeMap& ranges, const std::vector<std::string>& images);

// Drops every range whose key is no current item's key.
void prune_ranges(InputRangeMap& ranges, const std::vector<ManualCropItem>& items);

// The label followed by " [trim]" when the key has a range.
std::string format_range_label(std::string_view label, const std::string& key, const InputRangeMap& ranges,
                               const Translator& translator);

// The first and last image numbers (from 1) a range keeps of `count` images.
struct ImageNumbers {
  long long first = 1;
  long long last = 0;
};
ImageNumbers image_numbers_kept(const InputRange& range, long long count);

// The status the window shows: "Trim: 2/3 input(s) set", or "Trim: not set"
// when nothing can be trimmed. An image sequence is one input, and with a
// range the status says which of its images it keeps: "Trim: images 3–10 of 12".
std::string range_status_text(const std::vector<ManualCropItem>& items, const InputRangeMap& ranges,
                              const Translator& translator);

}  // namespace vistrel
