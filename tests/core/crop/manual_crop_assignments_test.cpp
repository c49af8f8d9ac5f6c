/*
 * Tests the bookkeeping that ties crops to inputs. Each input becomes an item with a key made from
 * its path or paths, and crops live in a map under those keys. Status text, list labels and
 * pruning all look the items' keys up in that map, so a crop follows its input only as long as the
 * key comes out the same.
 */
#include "core/crop/manual_crop_assignments.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

using Paths = std::vector<std::string>;
const Translator EN(Language::en);
const CropInfo SOME_CROP{0.1, 0.1, 0.0, 0.0};

TEST(ManualCrop, KeysFollowTheFileNotTheSpelling) {
  EXPECT_EQ(_manual_crop_key_for_media("/clips/./a.mp4"), _manual_crop_key_for_media("/clips/x/../a.mp4"));
  EXPECT_NE(_manual_crop_key_for_media("/clips/a.mp4"), _manual_crop_key_for_media("/clips/b.mp4"));
  // A sequence's key stands for its exact set of images, in natural order.
  const Paths sequence = {"/s/f10.png", "/s/f2.png"};
  EXPECT_EQ(_manual_crop_key_for_images(sequence), _manual_crop_key_for_images(Paths{"/s/f2.png", "/s/f10.png"}));
  EXPECT_NE(_manual_crop_key_for_images(sequence), _manual_crop_key_for_images(Paths{"/s/f2.png"}));
  EXPECT_EQ(_manual_crop_key_for_images(sequence),
            _manual_crop_key_for_images(Paths{"/s/f2.png", "/s/notes.txt", "/s/f10.png"}));
  // The same path gives different keys as a video and as a one-image sequence, so a crop set in
  // one mode is not picked up in the other.
  EXPECT_NE(_manual_crop_key_for_images(Paths{"/s/a.png"}), _manual_crop_key_for_media("/s/a.png"));
}

TEST(ManualCrop, StatusItemsAndPruning) {
  const Paths videos = {"/v/a.mp4", "/v/b.mp4", "/v/c.mp4"};
  const auto items = _manual_crop_items(videos, InputMode::media, EN);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].label, "b.mp4");

  ManualCropMap crops;
  crops[items[0].key] = SOME_CROP;
  crops[items[1].key] = SOME_CROP;
  crops[items[2].key] = CropInfo{};  // no crop: does not count
  // The entry for c.mp4 exists but crops nothing, so two of three count. Automatic cropping stays
  // enabled while some input has no manual crop.
  ManualCropStatus status = manual_crop_status(items, crops, EN);
  EXPECT_EQ(status.text, "Manual Crop: 2/3 input(s) configured");
  EXPECT_TRUE(status.crop_button_enabled);
  EXPECT_TRUE(status.auto_crop_enabled);
  EXPECT_EQ(_format_manual_crop_label("a.mp4", items[0].key, crops, EN), "a.mp4 [crop]");
  EXPECT_EQ(_format_manual_crop_label("c.mp4", items[2].key, crops, EN), "c.mp4");

  // Now all three inputs have a crop, which leaves none for automatic cropping.
  crops[items[2].key] = SOME_CROP;
  EXPECT_FALSE(manual_crop_status(items, crops, EN).auto_crop_enabled);

  // Removing b.mp4 from the list drops its assignment.
  _prune_manual_crop_settings(crops, _manual_crop_items({"/v/a.mp4", "/v/c.mp4"}, InputMode::media, EN));
  EXPECT_EQ(crops.size(), 2u);
  EXPECT_FALSE(crops.contains(items[1].key));

  // The map still holds two crops here, but status goes by the items, and there are none.
  const ManualCropStatus empty = manual_crop_status({}, crops, EN);
  EXPECT_EQ(empty.text, "Manual Crop: not configured");
  EXPECT_FALSE(empty.crop_button_enabled);
  EXPECT_TRUE(empty.auto_crop_enabled);
}

TEST(ManualCrop, AnImageSequenceIsOneItem) {
  const auto items = _manual_crop_items({"/s/b.png", "/s/a.png"}, InputMode::images, EN);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, "image files (2)");
  EXPECT_EQ(items[0].paths, (Paths{"/s/a.png", "/s/b.png"}));
  EXPECT_EQ(_manual_crop_items({"/s/a.png"}, InputMode::images, Translator(Language::ja))[0].label,
            "画像シーケンス (1)");
  EXPECT_EQ(manual_crop_status(items, {}, EN).text, "Manual Crop: 0/1 input(s) configured");
}

}  // namespace
}  // namespace vistrel
