/*
 * Sorts the inputs into those that take a common range and those it misses, then words a notice
 * about the missed ones. Nothing is stored here: the caller gets the keys to apply the range to.
 * Sequences are judged by their image count, other inputs through the probe.
 */
#include "core/trim/range_for_all.h"

#include <cmath>

#include "core/text/time_text.h"
#include "core/trim/frame_positions.h"

namespace vistrel {

RangeForAll range_for_all(const std::vector<ManualCropItem>& items, const std::optional<InputRange>& range,
                          const MediaRangeProbe& probe) {
  RangeForAll outcome;
  for (const ManualCropItem& item : items) {
    if (range && item.kind == InputMode::images) {
      const auto count = static_cast<long long>(item.paths.size());
      // For 5 images a range from 4 still keeps the last one, while a range from 5 keeps none and
      // the sequence is missed.
      if (images_inside(count, *range).count == 0) {
        outcome.missed.push_back({item.label, static_cast<double>(count), true});
        continue;
      }
    } else if (range && !item.paths.empty()) {
      const std::optional<MediaExtent> extent = probe(item.paths.front(), *range);
      if (extent && !extent->holds_range) {
        outcome.missed.push_back({item.label, extent->length_seconds, false});
        continue;
      }
    }
    // Reached only by items not recorded as missed, so each item lands in exactly one list.
    outcome.keys.push_back(item.key);
  }
  return outcome;
}

std::string range_for_all_notice(const RangeForAll& outcome, std::size_t total, const Translator& translator) {
  if (outcome.missed.empty()) return {};
  std::string names;
  for (const RangeMiss& miss : outcome.missed) {
    const std::string length =
        miss.images ? translator.tr("label.trim_image_count", "画像: {count}枚", {{"count", std::llround(miss.length)}})
                    : translator.tr("label.trim_length", "長さ: {duration}", {{"duration", format_time_text(miss.length)}});
    // Each entry brings its own leading line break, so the list starts on a new line after the
    // message.
    names += "\n" + miss.label + " (" + length + ")";
  }
  return translator.tr("msg.trim_apply_all_missed_body",
                       "範囲を{total}件中{applied}件に適用しました。次の入力は範囲の開始より前に終わるため適用せず、それぞれの設定のままにしました:{names}",
                       {{"applied", static_cast<long long>(outcome.keys.size())},
                        {"total", static_cast<long long>(total)},
                        {"names", names}});
}

}  // namespace vistrel
