// The information line of the output result pane and the bytes the
// processing thread prepares for it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "core/preview/output_result_inspection.h"
#include "core/preview/output_result_size.h"
#include "support/animation_files.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::GifFrameRecipe;
using testing::GifRecipe;
using testing::TempDir;

const Translator EN(Language::en);
const Translator JA(Language::ja);

// A GIF of `frames` frames of w x h in one colour; each frame carries the
// delay when given, and no graphic control block otherwise.
std::vector<std::uint8_t> solid_gif(int w, int h, int frames, std::optional<int> delay_cs) {
  GifRecipe recipe;
  recipe.width = w;
  recipe.height = h;
  recipe.global_map = {{255, 0, 0}, {0, 0, 255}};
  for (int i = 0; i < frames; ++i) {
    GifFrameRecipe frame;
    frame.width = w;
    frame.height = h;
    // The colour index alternates between 0 and 1, so neighbouring frames differ. The cast comes
    // before the multiplication so that the product is computed as size_t and not as int.
    frame.pixels.assign(static_cast<std::size_t>(w) * h, static_cast<std::uint8_t>(i % 2));
    frame.delay_cs = delay_cs;
    recipe.frames.push_back(frame);
  }
  return testing::write_gif(recipe);
}

// Grows a GIF to exactly `size` bytes with a comment block before its trailer.
std::vector<std::uint8_t> padded_to(std::vector<std::uint8_t> gif, std::size_t size) {
  // The comment block has to stand before the trailer, so the trailer byte is taken off here and
  // put back as the last step.
  gif.pop_back();  // trailer
  // What is left is the space for the comment's sub-blocks, length bytes included. The subtraction
  // is unsigned, so size must be at least the length of the given GIF plus 3.
  std::size_t room = size - gif.size() - 1 - 3;  // trailer, comment introducer and terminator
  std::vector<std::uint8_t> comment{0x21, 0xFE};
  // Adds one sub-block, a length byte followed by n bytes of text, which uses n + 1 bytes of room.
  // The length is a single byte, so n may not exceed 255.
  auto block = [&](std::size_t n) {
    comment.push_back(static_cast<std::uint8_t>(n));
    comment.insert(comment.end(), n, 'x');
    room -= n + 1;
  };
  while (room > 257) block(255);
  // A full block of 255 takes 256 bytes and would leave 1, enough just for a zero length byte,
  // which would end the comment early. A block of 100 takes 101 instead and leaves 156, which the
  // next line fills with a block of 155.
  if (room == 257) block(100);
  if (room > 0) block(room - 1);
  // A sub-block of length zero ends the comment.
  comment.push_back(0);
  gif.insert(gif.end(), comment.begin(), comment.end());
  gif.push_back(0x3B);
  return gif;
}

std::filesystem::path write_bytes(const TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const auto path = dir / name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
  // file is complete when its path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(OutputResultSize, UnitsAndDecimals) {
  // The unit changes at each factor of 1024, and plain bytes have no decimals. 1234567 / 1048576
  // is 1.177, shown as 1.18 MB. GB is the largest unit, so 5 << 40 bytes come out as 5 x 1024 =
  // 5120 GB.
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {1234567, "1.18 MB"},
      {5ULL << 30, "5.00 GB"},
      {5ULL << 40, "5120.00 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(_format_output_result_size(bytes), text) << bytes;
}

TEST(OutputResultInspection, TwoFrameGifInBothLanguages) {
  TempDir dir;
  // Padding to a fixed length makes the size text known in advance, 1.18 MB, whatever the writer
  // produced. Two frames of 5 hundredths of a second give the 0.1 s.
  const auto bytes = padded_to(solid_gif(640, 360, 2, 5), 1234567);
  ASSERT_EQ(bytes.size(), 1234567u);
  const auto path = write_bytes(dir, "a.gif", bytes);
  EXPECT_EQ(_inspect_output_result_file(path, nullptr, 0, EN).text,
            "a.gif / GIF / 1.18 MB / 640x360 / 2 frame(s) / 0.1 s");
  EXPECT_EQ(_inspect_output_result_file(path, nullptr, 0, JA).text,
            "a.gif / GIF / 1.18 MB / 640x360 / 2フレーム / 0.1秒");
  // From the bytes in memory the line is the same.
  EXPECT_EQ(_inspect_output_result_file(path, nullptr, 0, EN, &bytes).text,
            "a.gif / GIF / 1.18 MB / 640x360 / 2 frame(s) / 0.1 s");
}

TEST(OutputResultInspection, AnimatedAndStillWebp) {
  TempDir dir;
  // cv::Mat takes rows before columns, so 30, 40 appears as 40x30 in the line.
  const cv::Mat red(30, 40, CV_8UC4, cv::Scalar(0, 0, 255, 255)), blue(30, 40, CV_8UC4, cv::Scalar(255, 0, 0, 255));
  // The two frames last 120 and 180 ms, together the 0.3 s expected below.
  const auto animated = write_bytes(dir, "a.webp", testing::write_animated_webp({red, blue}, {120, 180}));
  const auto still = write_bytes(dir, "s.webp", testing::write_still_webp(red));
  // The encoded length depends on the WebP encoder, so the expected size text is taken from the
  // file itself.
  auto size_of = [](const std::filesystem::path& p) { return _format_output_result_size(std::filesystem::file_size(p)); };
  EXPECT_EQ(_inspect_output_result_file(animated, nullptr, 0, EN).text,
            "a.webp / WEBP / " + size_of(animated) + " / 40x30 / 2 frame(s) / 0.3 s");
  // A still of the same format has no frame count or duration; the number of exported images takes
  // their place.
  EXPECT_EQ(_inspect_output_result_file(still, nullptr, 1, EN).text,
            "s.webp / WEBP / " + size_of(still) + " / 40x30 / 1 image(s) exported");
}

TEST(OutputResultInspection, StillsShowTheirCount) {
  TempDir dir;
  const auto path = dir / "clip_0001.jpg";
  ASSERT_TRUE(cv::imwrite(path.string(), cv::Mat(90, 160, CV_8UC3, cv::Scalar(10, 200, 30))));
  const std::string head = "clip_0001.jpg / JPEG / " + _format_output_result_size(std::filesystem::file_size(path)) +
                           " / 160x90";
  InputMetadata record;
  // This count is used when the caller passes none, as the fourth case below shows.
  record.extracted = 12;
  struct Case {
    std::optional<int> count;
    const InputMetadata* metadata;
    std::string tail;
  };
  // More than one image adds the note that just the first is shown. With exactly one the note is
  // dropped, and with 0 or no known count both parts are.
  const std::vector<Case> cases = {
      {37, nullptr, " / Showing first image / 37 image(s) exported"},
      {1, nullptr, " / 1 image(s) exported"},
      {0, &record, ""},                // a given count wins, even 0
      {std::nullopt, &record, " / Showing first image / 12 image(s) exported"},
      {std::nullopt, nullptr, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(_inspect_output_result_file(path, c.metadata, c.count, EN).text, head + c.tail)
        << c.count.value_or(-1);
}

// The part of the input the output came from closes the line, for a still
// and for an animation, in seconds or in image numbers.
TEST(OutputResultInspection, TheRangeUsedClosesTheLine) {
  TempDir dir;
  const auto still = dir / "frame_000000.jpg";
  ASSERT_TRUE(cv::imwrite(still.string(), cv::Mat(90, 160, CV_8UC3, cv::Scalar(10, 200, 30))));
  const auto animation = write_bytes(dir, "a.gif", solid_gif(64, 36, 2, 5));
  InputMetadata media;
  // The final false selects times. The end printed is the second value, 243.0, as 0:04:03.000, and
  // not the fourth, 242.967.
  media.range = RangeUsed{240.0, 243.0, 240.0, 242.967, false};
  InputMetadata images;
  // The final true selects image numbers, which are stored from 0 and printed from 1: a start of
  // 2.0 is shown as image 3.
  images.range = RangeUsed{2.0, 10.0, 2.0, 9.0, true};
  EXPECT_TRUE(_inspect_output_result_file(still, &media, 90, EN).text.ends_with(
      " / Showing first image / 90 image(s) exported / range 0:04:00.000–0:04:03.000"));
  EXPECT_TRUE(_inspect_output_result_file(still, &media, 90, JA).text.ends_with(" / 範囲 0:04:00.000～0:04:03.000"));
  EXPECT_TRUE(_inspect_output_result_file(animation, &images, 0, EN).text.ends_with(
      " / 2 frame(s) / 0.1 s / images 3–10"));
  EXPECT_TRUE(_inspect_output_result_file(animation, &images, 0, JA).text.ends_with(" / 画像 3～10枚目"));
}

TEST(OutputResultInspection, DurationFallsBackToTheFrameRate) {
  TempDir dir;
  InputMetadata at_24;
  at_24.animation_fps = 24.0;
  InputMetadata at_30;
  at_30.animation_fps = 30.0;
  // Without delays in the file the length comes from the recorded frame rate: 120 frames at 24 per
  // second are 5.0 s.
  const auto no_delays = write_bytes(dir, "plain.gif", solid_gif(4, 4, 120, std::nullopt));
  const auto long_one = write_bytes(dir, "long.gif", solid_gif(2, 2, 1500, 10));
  const std::string plain = "plain.gif / GIF / " + _format_output_result_size(std::filesystem::file_size(no_delays)) +
                            " / 4x4 / 120 frame(s)";
  EXPECT_EQ(_inspect_output_result_file(no_delays, &at_24, 0, EN).text, plain + " / 5.0 s");
  // With neither delays nor a frame rate the duration is left out, and the line ends at the frame
  // count.
  EXPECT_EQ(_inspect_output_result_file(no_delays, nullptr, 0, EN).text, plain);
  // 1500 frames of 100 ms would be 150 s if walked; only the frame rate counts.
  EXPECT_NE(_inspect_output_result_file(long_one, &at_30, 0, EN).text.find("1500 frame(s) / 50.0 s"),
            std::string::npos);
  // The text "frame(s)" has no space before its s, so finding " s" would mean that a duration had
  // been added.
  EXPECT_EQ(_inspect_output_result_file(long_one, nullptr, 0, EN).text.find(" s"), std::string::npos);
}

TEST(OutputResultInspection, UnreadableFilesGiveNameAndSize) {
  TempDir dir;
  const auto text_file = write_bytes(dir, "notes.gif", {'h', 'e', 'l', 'l', 'o'});
  // The count of 3 is passed but not shown: when the content cannot be read, the format, the
  // dimensions and the image count are all dropped.
  EXPECT_EQ(_inspect_output_result_file(text_file, nullptr, 3, EN).text, "notes.gif / 5 B");
  const auto fake_jpeg = write_bytes(dir, "x.jpg", {'n', 'o'});
  EXPECT_EQ(_inspect_output_result_file(fake_jpeg, nullptr, 3, EN).text, "x.jpg / 2 B");
}

TEST(OutputResultInspection, PreparedBytesAndMissingFiles) {
  TempDir dir;
  const auto gif = solid_gif(8, 8, 3, 4);
  const auto path = write_bytes(dir, "b.gif", gif);
  const auto prepared = prepare_output_result(path, nullptr, 0, EN);
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->summary.path, path);
  ASSERT_TRUE(prepared->preview_bytes);
  // The prepared bytes are the file's own content, not a decoded or converted form.
  EXPECT_EQ(*prepared->preview_bytes, gif);
  // A file that is gone and an empty path both give no result at all, rather than a summary with
  // blanks.
  EXPECT_FALSE(prepare_output_result(dir / "gone.gif", nullptr, 0, EN));
  EXPECT_FALSE(prepare_output_result({}, nullptr, 0, EN));

  // Over 64 MiB the window reads the file itself (a sparse file costs no disk).
  const auto big = dir / "big.gif";
  // The limit itself is still allowed: one byte more is refused here, and after shrinking the file
  // by that byte the read succeeds.
  std::filesystem::resize_file(write_bytes(dir, "big.gif", gif), OUTPUT_RESULT_PREVIEW_MAX_BYTES + 1);
  EXPECT_FALSE(_read_output_result_preview_bytes(big));
  std::filesystem::resize_file(big, OUTPUT_RESULT_PREVIEW_MAX_BYTES);
  EXPECT_TRUE(_read_output_result_preview_bytes(big));
}

}  // namespace
}  // namespace vistrel
