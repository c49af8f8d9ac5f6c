/*
 * Tests how the crop dialog chooses and loads the picture it shows. A source and a number are
 * first turned into a frame index, which must stay inside the item whatever number is given; the
 * loader then has to return that very frame as four-channel BGRA. Videos, animations and image
 * sequences are written to a temporary directory with contents that identify each frame, so a
 * wrong index shows up in the pixels. The last test covers files that cannot be read, where the
 * frame count still answers and only loading throws.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "core/crop/crop_preview_frame.h"
#include "core/crop/crop_preview_source.h"
#include "support/animation_files.h"
#include "support/synthetic_video.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::TempDir;
using Source = CropPreviewSource;
const Translator EN(Language::en);

// Frame numbers count from 0 and image numbers from 1: with a count of 12, image 12 is index 11,
// while 1 and 0 both give 0. The middle is the count halved and rounded down, so 7 gives 3. A
// count of zero or less gives index 0.
TEST(CropPreviewSource, EachSourcePicksItsFrameClampedIntoTheCount) {
  const struct {
    Source source;
    int count;
    long long number;
    int want;
  } cases[] = {
      {Source::first, 100, 40, 0},   {Source::middle, 100, 40, 50}, {Source::last, 100, 40, 99},
      {Source::frame, 100, 40, 40},  {Source::frame, 100, 250, 99}, {Source::frame, 100, -3, 0},
      {Source::middle, 0, 0, 0},     {Source::last, -5, 0, 0},      {Source::middle, 7, 0, 3},
      {Source::image, 12, 1, 0},     {Source::image, 12, 0, 0},     {Source::image, 12, 12, 11},
      {Source::image, 12, 99, 11},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pick_preview_index(c.source, c.count, c.number), c.want)
        << static_cast<int>(c.source) << " " << c.count << " " << c.number;
}

TEST(CropPreviewSource, TheNumberBoxFollowsTheItem) {
  // A video of 100 frames: 0..99, enabled only for a frame number.
  CropSourceControls c = crop_source_controls(InputMode::media, 100, Source::frame, 250);
  // The 250 asked for is pulled down to the last index, since 100 frames end at 99.
  EXPECT_EQ(c.number, 99);
  EXPECT_EQ(c.maximum, 99);
  EXPECT_TRUE(c.number_enabled);
  c = crop_source_controls(InputMode::media, 100, Source::last, 250);
  EXPECT_FALSE(c.number_enabled);
  EXPECT_EQ(c.source, Source::last);
  // A choice the box does not know shows the middle frame.
  EXPECT_EQ(crop_source_controls(InputMode::media, 100, std::nullopt, 0).source, Source::middle);
  // With no frames the upper bound stays at 0 instead of falling to -1, which would lie below the
  // smallest frame number.
  EXPECT_EQ(crop_source_controls(InputMode::media, 0, Source::frame, 5).maximum, 0);
  // A sequence of 12 images: image numbers 1..12, always enabled.
  c = crop_source_controls(InputMode::images, 12, Source::middle, 0);
  EXPECT_EQ(c.source, Source::image);
  EXPECT_TRUE(c.image_number && c.number_enabled);
  EXPECT_EQ(c.minimum, 1);
  EXPECT_EQ(c.maximum, 12);
  // The 0 passed in lies under the first image number and is raised to 1; below, 40 is lowered to
  // 12 in the same way.
  EXPECT_EQ(c.number, 1);
  EXPECT_EQ(crop_source_controls(InputMode::images, 12, std::nullopt, 40).number, 12);
  EXPECT_EQ(crop_preview_source_label(IMAGE_PREVIEW_SOURCE, EN), "Image number");
  EXPECT_EQ(crop_preview_source_label(VIDEO_PREVIEW_SOURCES[2], Translator(Language::ja)), "最終");
}

// Fields follow the order key, label, paths after the mode; a media item has a single path, and
// its label is the bare file name.
ManualCropItem media_item(const std::filesystem::path& path) {
  return {InputMode::media, _manual_crop_key_for_media(path.string()), path.filename().string(), {path.string()}};
}

TEST(CropPreviewFrame, AVideoFrameIsReadByIndex) {
  TempDir dir;
  testing::write_video(dir / "clip.avi", {.frames = 20, .size = {96, 64}});
  const ManualCropItem item = media_item(dir / "clip.avi");
  EXPECT_EQ(_get_manual_crop_preview_frame_count(item), 20);
  const struct {
    Source source;
    long long number;
    int index;
  } cases[] = {{Source::first, 7, 0}, {Source::middle, 7, 10}, {Source::last, 7, 19}, {Source::frame, 7, 7},
               {Source::frame, 250, 19}};
  // The number 7 goes along with first, middle and last too, where it must have no effect. Middle
  // of 20 frames is index 10, and frame 250 ends at 19.
  for (const auto& c : cases) {
    const cv::Mat frame = _load_manual_crop_preview_image(item, c.source, c.number, EN);
    ASSERT_EQ(frame.type(), CV_8UC4);
    EXPECT_EQ(frame.size(), cv::Size(96, 64));
    EXPECT_EQ(testing::frame_index(frame), c.index);
  }
}

TEST(CropPreviewFrame, AnAnimationFrameKeepsItsTransparency) {
  TempDir dir;
  // Two 4 x 2 frames: the first transparent on its left half, the second opaque red.
  testing::GifRecipe recipe;
  recipe.width = 4;
  recipe.height = 2;
  // The map is in RGB order, so index 0 is red and 1 is blue. The loaded pixels are BGRA, which
  // makes opaque red (0, 0, 255, 255) in the checks below.
  recipe.global_map = {{255, 0, 0}, {0, 0, 255}};
  testing::GifFrameRecipe half;
  half.width = 4;
  half.height = 2;
  half.pixels = {1, 1, 0, 0, 1, 1, 0, 0};
  // Index 1 fills the two left columns of both rows, so that half becomes transparent and its blue
  // must not show.
  half.transparent_index = 1;
  // Disposal 2 clears the frame's area before the next frame is drawn.
  half.disposal = 2;
  half.delay_cs = 10;
  testing::GifFrameRecipe red = half;
  red.pixels.assign(8, 0);
  red.transparent_index = -1;
  recipe.frames = {half, red};
  const auto bytes = testing::write_gif(recipe);
  // The upper-case extension is deliberate: the file must still be read as an animation with its
  // alpha kept.
  testing::write_file(dir / "anim.GIF", std::string(bytes.begin(), bytes.end()));
  const ManualCropItem item = media_item(dir / "anim.GIF");
  EXPECT_EQ(_get_manual_crop_preview_frame_count(item), 2);
  const cv::Mat first = _load_manual_crop_preview_image(item, Source::first, 0, EN);
  // This has to stop the test on a mismatch, because at<cv::Vec4b> reads four bytes per pixel
  // whatever the matrix really holds.
  ASSERT_EQ(first.type(), CV_8UC4);
  EXPECT_EQ(first.at<cv::Vec4b>(0, 0)[3], 0);
  EXPECT_EQ(first.at<cv::Vec4b>(0, 3), cv::Vec4b(0, 0, 255, 255));
  const cv::Mat last = _load_manual_crop_preview_image(item, Source::last, 0, EN);
  EXPECT_EQ(last.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 255, 255));
}

TEST(CropPreviewFrame, AnImageOfASequenceByNumber) {
  TempDir dir;
  ManualCropItem item{InputMode::images, "", "image files (3)", {}};
  for (int i = 0; i < 3; ++i) {
    const auto path = dir / ("img" + std::to_string(i + 1) + ".png");
    // The files get gray levels 10, 110 and 210, far enough apart to name the image. PNG is
    // lossless, so exact values can be compared after loading.
    cv::imwrite(path.string(), cv::Mat(5, 8, CV_8UC1, cv::Scalar(10 + 100 * i)));
    item.paths.push_back(path.string());
  }
  EXPECT_EQ(_get_manual_crop_preview_frame_count(item), 3);
  const struct {
    long long number;
    int grey;
  } cases[] = {{1, 10}, {0, 10}, {2, 110}, {3, 210}, {40, 210}};
  // Numbers outside 1..3 go to the nearest end: 0 loads the first image (10) and 40 the third
  // (210).
  for (const auto& c : cases) {
    const cv::Mat image = _load_manual_crop_preview_image(item, Source::image, c.number, EN);
    ASSERT_EQ(image.type(), CV_8UC4);
    EXPECT_EQ(image.at<cv::Vec4b>(2, 2), cv::Vec4b(c.grey, c.grey, c.grey, 255)) << c.number;
  }
}

TEST(CropPreviewFrame, FailuresCarryTheTextTheUserSees) {
  TempDir dir;
  const auto missing = dir / "gone.mp4";
  // Counting frames of a file that is not there gives 1 and does not throw; the error comes up
  // only when the picture is loaded.
  EXPECT_EQ(_get_manual_crop_preview_frame_count(media_item(missing)), 1);
  const struct {
    std::filesystem::path path;
    std::string bytes;
    std::string text;
  } cases[] = {
      {missing, "", missing.string()},
      {dir / "broken.mp4", "not a video",
       "Error: Could not open video file - " + (dir / "broken.mp4").string() + "\nReason: moov atom not found"},
  };
  for (const auto& c : cases) {
    // Empty bytes mark the case whose file must not exist, so nothing is written for it.
    if (!c.bytes.empty()) testing::write_file(c.path, c.bytes);
    try {
      _load_manual_crop_preview_image(media_item(c.path), Source::middle, 0, EN);
      // Reached only if loading returned normally. It records the failure without leaving the
      // loop, so the next case still runs.
      ADD_FAILURE() << c.path;
    } catch (const CropPreviewError& error) {
      EXPECT_EQ(std::string(error.what()), c.text);
    }
  }
  // Only the six signature bytes are present, with no screen size or frame after them.
  testing::write_file(dir / "broken.gif", "GIF89a");
  EXPECT_EQ(_get_manual_crop_preview_frame_count(media_item(dir / "broken.gif")), 1);
  EXPECT_THROW(_load_manual_crop_preview_image(media_item(dir / "broken.gif"), Source::first, 0, EN),
               CropPreviewError);
  ManualCropItem sequence{InputMode::images, "", "", {(dir / "gone.png").string()}};
  EXPECT_THROW(_load_manual_crop_preview_image(sequence, Source::image, 1, EN), CropPreviewError);
}

}  // namespace
}  // namespace vistrel
