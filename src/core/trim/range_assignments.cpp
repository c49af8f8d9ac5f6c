/*
 * Looks up stored ranges by input key and turns them into labels and status text. The other
 * lookups, the label and the status all go through `range_for_key`, so they agree on what counts
 * as a set range. Image numbers come from the frame span of the sequence, shifted to count from 1.
 */
#include "core/trim/range_assignments.h"

#include <algorithm>
#include <set>

#include "core/trim/frame_positions.h"

namespace vistrel {

std::optional<InputRange> range_for_key(const InputRangeMap& ranges, const std::string& key) {
  const auto it = ranges.find(key);
  // An entry without limits is treated like a missing one, so it gets no mark and is not counted
  // as set.
  if (it == ranges.end() || !it->second.limits()) return std::nullopt;
  return it->second;
}

std::optional<InputRange> range_for_media(const InputRangeMap& ranges, std::string_view path) {
  return range_for_key(ranges, _manual_crop_key_for_media(path));
}

std::optional<InputRange> range_for_images(const InputRangeMap& ranges, const std::vector<std::string>& images) {
  return range_for_key(ranges, _manual_crop_key_for_images(images));
}

void prune_ranges(InputRangeMap& ranges, const std::vector<ManualCropItem>& items) {
  // The keys are collected first so that each stored range needs one lookup. With no items the set
  // is empty and every range is dropped.
  std::set<std::string> current;
  for (const auto& item : items) current.insert(item.key);
  std::erase_if(ranges, [&](const auto& entry) { return !current.contains(entry.first); });
}

std::string format_range_label(std::string_view label, const std::string& key, const InputRangeMap& ranges,
                               const Translator& translator) {
  std::string text(label);
  if (range_for_key(ranges, key)) text += " " + translator.tr("label.trim_configured_suffix", "[トリム]");
  return text;
}

ImageNumbers image_numbers_kept(const InputRange& range, long long count) {
  // Image n stands at n - 1: the first kept stands at or after the start, the
  // last before the end.
  const FrameSpan kept = images_inside(count, range);
  // The defaults, first 1 and last 0, stand for no images: last - first + 1 gives 0.
  if (kept.count == 0) return {};
  // A range from 2 to 10 over 12 images gives a span of first 2 and count 8, hence images 3 to 10.
  return {kept.first + 1, kept.first + kept.count};
}

std::string range_status_text(const std::vector<ManualCropItem>& items, const InputRangeMap& ranges,
                              const Translator& translator) {
  if (items.empty()) return translator.tr("label.trim_status_empty", "トリム: 未設定");
  // A lone sequence without a range in effect falls through to the count below and reads 0/1.
  if (items.size() == 1 && items.front().kind == InputMode::images) {
    if (const auto range = range_for_key(ranges, items.front().key)) {
      const auto count = static_cast<long long>(items.front().paths.size());
      const ImageNumbers kept = image_numbers_kept(*range, count);
      return translator.tr("label.trim_status_images", "トリム: 画像 {first}～{last} / {count}枚",
                           {{"first", kept.first}, {"last", kept.last}, {"count", count}});
    }
  }
  // Counts items rather than map entries, so a range stored under a key that is not listed does
  // not raise the number.
  const auto set_count = std::count_if(items.begin(), items.end(),
                                       [&](const ManualCropItem& item) { return range_for_key(ranges, item.key).has_value(); });
  return translator.tr("label.trim_status", "トリム: {set_count}/{total}件 設定済み",
                       {{"set_count", static_cast<long long>(set_count)}, {"total", static_cast<long long>(items.size())}});
}

}  // namespace vistrel
