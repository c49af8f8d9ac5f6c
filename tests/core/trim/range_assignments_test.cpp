#include "core/trim/range_assignments.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

const Translator EN(Language::en);
const Translator JA(Language::ja);

// Ranges live under the inputs' keys: one per media input, one for the set
// of a sequence's images; only a range that leaves something out counts.
TEST(RangeAssignments, LookupStatusLabelsAndPruning) {
  const std::vector<std::string> paths = {"/v/a.mp4", "/v/b.gif", "/v/c.mkv"};
  const auto items = _manual_crop_items(paths, InputMode::media, EN);
  InputRangeMap ranges;
  ranges[_manual_crop_key_for_media("/v/a.mp4")] = {4.0, 7.5};
  ranges[_manual_crop_key_for_media("/v/./b.gif")] = {0.0, std::nullopt};  // leaves nothing out
  ranges[_manual_crop_key_for_media("/v/gone.mp4")] = {1.0, std::nullopt};
  EXPECT_EQ(range_for_media(ranges, "/v/x/../a.mp4"), (InputRange{4.0, 7.5}));
  EXPECT_FALSE(range_for_media(ranges, "/v/b.gif"));
  EXPECT_EQ(range_status_text(items, ranges, EN), "Trim: 1/3 input(s) set");
  EXPECT_EQ(range_status_text(items, ranges, JA), "トリム: 1/3件 設定済み");
  EXPECT_EQ(range_status_text({}, ranges, EN), "Trim: not set");
  EXPECT_EQ(format_range_label("a.mp4", items[0].key, ranges, EN), "a.mp4 [trim]");
  EXPECT_EQ(format_range_label("b.gif", items[1].key, ranges, JA), "b.gif");
  prune_ranges(ranges, items);
  EXPECT_EQ(ranges.size(), 2u);

  // A sequence is one input, whatever the order of its images.
  const std::vector<std::string> images = {"/s/f10.png", "/s/f2.png"};
  ranges[_manual_crop_key_for_images(images)] = {1.0, 2.0};
  EXPECT_EQ(range_for_images(ranges, {"/s/f2.png", "/s/f10.png"}), (InputRange{1.0, 2.0}));
  EXPECT_EQ(range_status_text(_manual_crop_items(images, InputMode::images, EN), ranges, EN), "Trim: 1/1 input(s) set");
}

}  // namespace
}  // namespace vistrel
