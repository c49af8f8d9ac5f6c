#include "core/trim/range_assignments.h"

#include "core/trim/input_list_rows.h"
#include "core/trim/range_for_all.h"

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
  // Its status names the images it keeps.
  EXPECT_EQ(range_status_text(_manual_crop_items(images, InputMode::images, EN), ranges, EN), "Trim: images 2–2 of 2");
  ranges[_manual_crop_key_for_images(images)] = {std::nullopt, 1.0};
  EXPECT_EQ(range_status_text(_manual_crop_items(images, InputMode::images, JA), ranges, JA), "トリム: 画像 1～1 / 2枚");
}

// Apply to all gives the range to the inputs it reaches and leaves the
// shorter ones as they were, naming them with their length.
TEST(RangeAssignments, ApplyToAllLeavesInputsTheRangeDoesNotReach) {
  const std::vector<std::string> paths = {"/v/long.mp4", "/v/short.gif", "/v/odd.mp4", "/v/unknown.ts"};
  const auto items = _manual_crop_items(paths, InputMode::media, EN);
  const std::map<std::string, double> lengths = {{"/v/long.mp4", 10.0}, {"/v/short.gif", 2.0}, {"/v/odd.mp4", 6.0}};
  std::vector<InputRange> asked;
  const MediaRangeProbe probe = [&](const std::filesystem::path& path, const InputRange& range) -> std::optional<MediaExtent> {
    asked.push_back(range);
    const auto it = lengths.find(path.string());
    if (it == lengths.end()) return std::nullopt;  // no stated length: the run decides
    return MediaExtent{it->second, range.start.value_or(0.0) < it->second};
  };
  const InputRange range{5.0, 9.0};
  const RangeForAll outcome = range_for_all(items, range, probe);
  EXPECT_EQ(outcome.keys, (std::vector<std::string>{items[0].key, items[2].key, items[3].key}));
  ASSERT_EQ(outcome.missed.size(), 1u);
  EXPECT_EQ(outcome.missed[0].label, "short.gif");
  EXPECT_EQ(asked, std::vector<InputRange>(4, range));
  EXPECT_EQ(range_for_all_notice(outcome, items.size(), EN),
            "The range was applied to 3 of 4 inputs. These end before it starts and keep their own setting:\n"
            "short.gif (Length: 0:00:02.000)");
  EXPECT_EQ(range_for_all_notice(outcome, items.size(), JA),
            "範囲を4件中3件に適用しました。次の入力は範囲の開始より前に終わるため適用せず、それぞれの設定のままにしました:\n"
            "short.gif (長さ: 0:00:02.000)");
  // The whole input reaches every one, without asking.
  asked.clear();
  EXPECT_EQ(range_for_all(items, std::nullopt, probe).keys.size(), 4u);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(range_for_all_notice(range_for_all(items, std::nullopt, probe), 4, EN), "");

  // A sequence's images count as its length.
  const std::vector<std::string> images = {"/s/1.png", "/s/2.png", "/s/3.png"};
  const auto sequence = _manual_crop_items(images, InputMode::images, EN);
  EXPECT_EQ(range_for_all(sequence, InputRange{1.0, 2.0}, probe).keys.size(), 1u);
  const RangeForAll beyond = range_for_all(sequence, InputRange{5.0, std::nullopt}, probe);
  EXPECT_TRUE(beyond.keys.empty());
  EXPECT_EQ(range_for_all_notice(beyond, 1, EN),
            "The range was applied to 0 of 1 inputs. These end before it starts and keep their own setting:\n"
            "image files (3) (Images: 3)");
}

// The list's rows: marks after the names, and tooltips with the full path,
// the crop and the range; a sequence's range greys the images it leaves out
// instead of marking its first image.
TEST(RangeAssignments, InputListRowsCarryMarksAndTooltips) {
  const std::vector<std::string> media = {"/v/a.mp4", "/v/b.gif", "/v/c.mkv"};
  ManualCropMap crops;
  crops[_manual_crop_key_for_media("/v/a.mp4")] = {0.13, 0.149, 0.161, 0.433};
  InputRangeMap ranges;
  ranges[_manual_crop_key_for_media("/v/a.mp4")] = {5.0, 9.0};
  ranges[_manual_crop_key_for_media("/v/b.gif")] = {0.5, std::nullopt};
  auto rows = input_list_rows(media, InputMode::media, crops, ranges, EN);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, "a.mp4 [crop] [trim]");
  EXPECT_EQ(rows[0].tooltip,
            "/v/a.mp4\nCrop: top 13.0%, bottom 14.9%, left 16.1%, right 43.3%\nTrim: 0:00:05.000 to 0:00:09.000");
  EXPECT_EQ(rows[1].tooltip, "/v/b.gif\nTrim: 0:00:00.500 to the end");
  EXPECT_EQ(rows[2].text, "c.mkv");
  EXPECT_EQ(rows[2].tooltip, "/v/c.mkv");
  EXPECT_EQ(input_list_rows(media, InputMode::media, crops, ranges, JA)[0].tooltip,
            "/v/a.mp4\nクロップ: 上13.0%, 下14.9%, 左16.1%, 右43.3%\nトリム: 0:00:05.000～0:00:09.000");

  std::vector<std::string> images;
  for (int i = 1; i <= 12; ++i) images.push_back("/s/img" + std::to_string(i) + ".png");
  ranges[_manual_crop_key_for_images(images)] = {2.0, 10.0};  // images 3 to 10
  crops[_manual_crop_key_for_images(images)] = {0.1, 0, 0, 0};
  rows = input_list_rows(images, InputMode::images, crops, ranges, EN);
  EXPECT_EQ(rows[0].text, "img1.png [crop]");
  std::vector<int> left_out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].left_out) left_out.push_back(static_cast<int>(i) + 1);
    if (i > 0) EXPECT_EQ(rows[i].text, "img" + std::to_string(i + 1) + ".png");
  }
  EXPECT_EQ(left_out, (std::vector<int>{1, 2, 11, 12}));
  EXPECT_EQ(rows[1].tooltip,
            "/s/img2.png\nCrop: top 10.0%, bottom 0.0%, left 0.0%, right 0.0%\nTrim: images 3 to 10\n"
            "This image lies outside the trim and is not used.");
  EXPECT_EQ(rows[2].tooltip, "/s/img3.png\nCrop: top 10.0%, bottom 0.0%, left 0.0%, right 0.0%\nTrim: images 3 to 10");
}

}  // namespace
}  // namespace vistrel
