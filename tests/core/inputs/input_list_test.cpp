/*
 * Checks the rules behind the input list: which suffixes count as media or images, how names are
 * ordered, and how entries are added and removed. The list is a plain vector of path strings that
 * the functions change in place, returning how many entries were new. Media keep the order they
 * came in, while images are sorted again after each addition. The last tests cover when a change
 * of input kind needs a switch, and how the media frame rates are put aside while an image
 * sequence is in use.
 */
#include "core/inputs/input_list.h"

#include <gtest/gtest.h>

#include "core/inputs/file_types.h"
#include "core/inputs/natural_sort.h"

namespace vistrel {
namespace {

using Paths = std::vector<std::string>;

TEST(FileTypes, SuffixDecidesWhateverTheCase) {
  for (const char* path : {"a.mp4", "C:/x/clip.TS", "b.3GP", "c.gif", "d.WebP", "e.mpeg", "f.m4v", "g.ogv"})
    EXPECT_TRUE(_is_media_file(path)) << path;
  for (const char* path : {"a.jpg", "b.JPEG", "c.Png"}) EXPECT_TRUE(_is_image_file(path)) << path;
  // The last suffix decides, and it needs its dot: "mp4" has none, "a.mp4.bak" ends in .bak, and
  // "a.jpg2" merely begins like a known one.
  for (const char* path : {"a.txt", "mp4", "a.mp4.bak", "a.jpg2", ""}) {
    EXPECT_FALSE(_is_media_file(path)) << path;
    EXPECT_FALSE(_is_image_file(path)) << path;
  }
  // An animated format belongs to the media, so no file is of both kinds here.
  EXPECT_FALSE(_is_image_file("anim.gif"));
  EXPECT_EQ(image_dialog_pattern(), "*.jpg *.jpeg *.png");
  EXPECT_EQ(media_dialog_pattern(),
            "*.mp4 *.avi *.mov *.mkv *.wmv *.flv *.webm *.mpeg *.mpg *.m4v *.ts *.3gp *.ogv *.gif *.webp");
}

TEST(NaturalSort, NumbersByValueCaseIgnoredFolderIgnored) {
  EXPECT_TRUE(_natural_sort_key("img2.png") < _natural_sort_key("img10.png"));
  EXPECT_FALSE(_natural_sort_key("img10.png") < _natural_sort_key("img2.png"));
  EXPECT_EQ(_natural_sort_key("IMG_3.PNG"), _natural_sort_key("img_3.png"));
  // Leading zeros do not count, so these two keys are equal and a sort leaves such files in the
  // order given.
  EXPECT_EQ(_natural_sort_key("a01.png"), _natural_sort_key("a1.png"));
  EXPECT_EQ(_natural_sort_key("/z/folder/a1.png"), _natural_sort_key("/a/a1.png"));
  // A key that is the beginning of a longer one sorts first.
  EXPECT_TRUE(_natural_sort_key("a") < _natural_sort_key("a1"));
  EXPECT_TRUE(_natural_sort_key("a1") < _natural_sort_key("a1b"));
  // Runs too long for any integer type still compare by value.
  EXPECT_TRUE(_natural_sort_key("f99999999999999999999999.png") < _natural_sort_key("f100000000000000000000000.png"));
  // Full-width digits are digits too, and full-width letters fold like ASCII ones.
  EXPECT_TRUE(_natural_sort_key("画像２.png") < _natural_sort_key("画像１０.png"));
  EXPECT_EQ(_natural_sort_key("ＡＢ1.png"), _natural_sort_key("ａｂ1.png"));
  // Text compares by character code: '_' (0x5F) sorts after digits and before letters.
  EXPECT_TRUE(_natural_sort_key("a.png") < _natural_sort_key("a_1.png"));
}

TEST(NaturalSort, StableForEqualKeys) {
  // X2, x2 and x02 share one key, so they stay in the order /b, /a, /c, even though their folders
  // would sort otherwise.
  Paths paths = {"/b/x10.png", "/b/X2.png", "/a/x2.png", "/c/x02.png", "/a/x1.png"};
  natural_sort(paths);
  EXPECT_EQ(paths, (Paths{"/a/x1.png", "/b/X2.png", "/a/x2.png", "/c/x02.png", "/b/x10.png"}));
}

TEST(InputList, MediaKeepOrderAndStringExactDuplicates) {
  Paths list;
  // The repeat within the same call is dropped as well, so three paths count as 2.
  EXPECT_EQ(append_media_paths(list, Paths{"/v/b.mp4", "/v/a.mp4", "/v/b.mp4"}), 2);
  EXPECT_EQ(list, (Paths{"/v/b.mp4", "/v/a.mp4"}));
  EXPECT_EQ(append_media_paths(list, Paths{"/v/a.mp4"}), 0);
  // The same file under another spelling is another entry.
  EXPECT_EQ(append_media_paths(list, Paths{"/v/A.MP4", "/v/./a.mp4"}), 2);
  EXPECT_EQ(list, (Paths{"/v/b.mp4", "/v/a.mp4", "/v/A.MP4", "/v/./a.mp4"}));
}

TEST(InputList, ImagesAlwaysInNaturalOrder) {
  Paths list;
  EXPECT_EQ(append_image_paths(list, Paths{"/i/b10.png", "/i/B1.PNG", "/i/b2.png"}), 3);
  EXPECT_EQ(list, (Paths{"/i/B1.PNG", "/i/b2.png", "/i/b10.png"}));
  // The new image goes to the front instead of the end, and the one already listed is not counted.
  EXPECT_EQ(append_image_paths(list, Paths{"/i/a3.png", "/i/b2.png"}), 1);
  EXPECT_EQ(list, (Paths{"/i/a3.png", "/i/B1.PNG", "/i/b2.png", "/i/b10.png"}));
}

TEST(InputList, RemovingIgnoresIndicesOutsideAndRepeats) {
  Paths list = {"a", "b", "c", "d"};
  // The indices refer to the list as it was before the call. Rows 3 and 1 take out "d" and "b"; if
  // the second 1 were applied to what is left, "c" would go too.
  const std::vector<int> rows = {3, 1, 7, -1, 1};
  remove_entries(list, rows);
  EXPECT_EQ(list, (Paths{"a", "c"}));
}

// A switch needs three things at once: entries in the list, a known current kind, and a different
// wanted kind. Each of the first three checks lacks one of them.
TEST(InputList, SwitchNeededOnlyForAListOfTheOtherKind) {
  const Paths some = {"a.mp4"};
  EXPECT_FALSE(input_mode_switch_needed({}, InputMode::media, InputMode::images));
  EXPECT_FALSE(input_mode_switch_needed(some, std::nullopt, InputMode::images));
  EXPECT_FALSE(input_mode_switch_needed(some, InputMode::media, InputMode::media));
  EXPECT_TRUE(input_mode_switch_needed(some, InputMode::media, InputMode::images));
  const Translator en(Language::en);
  EXPECT_EQ(_input_mode_label(InputMode::media, en), "video/animation files");
  EXPECT_EQ(_input_mode_label(InputMode::images, en), "image files");
  EXPECT_EQ(_input_mode_label(InputMode::images, Translator(Language::ja)), "画像");
}

TEST(InputList, FirstMediaFrameRatesAreKeptUntilTaken) {
  std::optional<MediaFpsSettings> saved;
  remember_media_fps_settings(saved, {"custom", 12, "auto", 30});
  // The first values stay, so entering the sequence mode again cannot overwrite the user's own
  // rates with 24.
  remember_media_fps_settings(saved, {"custom", 24, "custom", 24});  // the sequence's own values
  const auto taken = take_media_fps_settings(saved);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->gif_fps_mode, "custom");
  EXPECT_EQ(taken->gif_fps_value, 12);
  EXPECT_EQ(taken->webp_fps_mode, "auto");
  EXPECT_EQ(taken->webp_fps_value, 30);
  // Taking empties the slot, so the same settings cannot be restored twice.
  EXPECT_FALSE(saved);
  EXPECT_FALSE(take_media_fps_settings(saved));
  const MediaFpsSettings sequence = image_sequence_fps_settings();
  EXPECT_EQ(sequence.gif_fps_mode, "custom");
  EXPECT_EQ(sequence.webp_fps_value, 24);
}

}  // namespace
}  // namespace vistrel
