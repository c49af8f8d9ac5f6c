/*
 * Builds GIF files in memory, opens them with open_animated_image and compares the composed canvas
 * with small letter pictures. A recipe or a RawGif chain describes the frames, the reader's seek
 * returns the canvas as BGRA after the wanted frame is drawn, and picture turns it into text that
 * rows can spell out. The tests cover disposal, transparency, colour maps, interlacing, seek order
 * and delays, then oversized, damaged and truncated files. Failures come at two moments: some
 * files are refused on opening, while bad pixel data is reported when its frame is sought.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/imaging/animated_image_reader.h"
#include "support/animation_files.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::GifColour;
using testing::GifFrameRecipe;
using testing::GifRecipe;
using testing::RawGif;

// Palette indices 0..3 and how pixels are written in the expected pictures.
const std::vector<GifColour> PALETTE{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
// These are positions in PALETTE, not colours. W also serves as the transparent index in several
// frames, and there it draws nothing instead of white.
constexpr std::uint8_t R = 0, G = 1, B = 2, W = 3;

// Colours here are in BGRA order while PALETTE is in RGB order, so red is {255, 0, 0} there and
// {0, 0, 255, 255} here. Black and yellow are not in PALETTE; they come from other maps or from
// indices that do not fit.
cv::Vec4b bgra_of(char c) {
  switch (c) {
    case 'R': return {0, 0, 255, 255};
    case 'G': return {0, 255, 0, 255};
    case 'B': return {255, 0, 0, 255};
    case 'W': return {255, 255, 255, 255};
    case 'K': return {0, 0, 0, 255};
    case 'Y': return {0, 255, 255, 255};
    default: return {0, 0, 0, 0};  // '.'
  }
}

std::string picture(const cv::Mat& frame) {
  std::string out;
  for (int y = 0; y < frame.rows; ++y) {
    for (int x = 0; x < frame.cols; ++x) {
      // A pixel that equals none of the known colours stays '?', so a wrong shade or a partial
      // alpha fails the comparison visibly. Transparent matches only when all four channels are 0.
      char c = '?';
      for (char k : std::string("RGBWKY.")) {
        if (frame.at<cv::Vec4b>(y, x) == bgra_of(k)) c = k;
      }
      out += c;
    }
    out += '\n';
  }
  return out;
}

// Ends each line with a newline, the last one too, because picture does the same and the two
// strings are compared whole.
std::string rows(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\n";
  return out;
}

// A transparent index of -1 stands for a frame without transparency. That matters beyond drawing,
// since disposal 2 clears differently with and without it.
GifFrameRecipe frame(int left, int top, int width, int height, std::vector<std::uint8_t> pixels, int disposal = 0,
                   int transparent = -1) {
  GifFrameRecipe f;
  f.left = left;
  f.top = top;
  f.width = width;
  f.height = height;
  f.pixels = std::move(pixels);
  f.disposal = disposal;
  f.transparent_index = transparent;
  return f;
}

// The pixel count follows the frame's own size, not the canvas. A 4 x 4 frame placed at (2, 2) on
// a 4 x 4 canvas still carries 16 pixels, of which 4 are visible.
GifFrameRecipe solid(int left, int top, int width, int height, std::uint8_t index, int disposal = 0,
                   int transparent = -1) {
  return frame(left, top, width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), index),
               disposal, transparent);
}

// Only the canvas after the last frame is compared. A frame's disposal takes effect before the
// next frame is drawn, so a disposal under test needs a frame after it to become visible.
struct CompositeCase {
  const char* name;
  std::vector<GifFrameRecipe> frames;
  int background_index;
  std::string last_frame;
};

TEST(GifReader, CompositesDisposalAndTransparency) {
  // In the second case red fills the canvas, green covers the middle 2 x 2, its disposal clears
  // that square, and blue then lands at the top left: "BRRR", "R..R", "R..R", "RRRR". The third
  // case differs in having no transparent index, so the square takes background index 2, which is
  // blue.
  const std::vector<CompositeCase> cases{
      {"transparent pixels keep what is below",
       {solid(0, 0, 4, 4, R, 1), frame(1, 1, 2, 2, {G, W, W, B}, 1, W)},
       0,
       rows({"RRRR", "RGRR", "RRBR", "RRRR"})},
      {"disposal 2 of a frame with transparency clears to transparent",
       {solid(0, 0, 4, 4, R, 1), solid(1, 1, 2, 2, G, 2, W), solid(0, 0, 1, 1, B)},
       2,
       rows({"BRRR", "R..R", "R..R", "RRRR"})},
      {"disposal 2 without transparency restores the background colour",
       {solid(0, 0, 4, 4, R, 1), solid(1, 1, 2, 2, G, 2), solid(0, 0, 1, 1, W)},
       2,
       rows({"WRRR", "RBBR", "RBBR", "RRRR"})},
      {"disposal 3 restores what was below",
       {solid(0, 0, 4, 4, R, 1), solid(1, 1, 2, 2, G, 3), solid(3, 3, 1, 1, W)},
       0,
       rows({"RRRR", "RRRR", "RRRR", "RRRW"})},
      {"disposal 3 on the first frame restores to transparent",
       {solid(0, 0, 2, 2, G, 3), solid(3, 3, 1, 1, B)},
       0,
       rows({"....", "....", "....", "...B"})},
      {"undefined disposal 5 leaves the frame in place",
       {solid(0, 0, 4, 4, R, 5), solid(0, 0, 1, 1, B)},
       0,
       rows({"BRRR", "RRRR", "RRRR", "RRRR"})},
      {"disposal 2 restores only the visible part of a clipped frame",
       {solid(0, 0, 4, 4, R, 1), solid(2, 2, 4, 4, G, 2, W), solid(0, 0, 1, 1, B)},
       0,
       rows({"BRRR", "RRRR", "RR..", "RR.."})},
      {"a frame wholly off the screen draws nothing",
       {solid(0, 0, 4, 4, R, 1), solid(9, 9, 3, 3, G, 2)},
       2,
       rows({"RRRR", "RRRR", "RRRR", "RRRR"})},
      {"frames that do not cover the screen leave it transparent",
       {solid(1, 0, 2, 1, G, 1), solid(0, 3, 1, 1, W, 0)},
       0,
       rows({".GG.", "....", "....", "W..."})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GifRecipe recipe{4, 4, PALETTE, c.background_index, c.frames};
    const auto reader = open_animated_image(testing::write_gif(recipe));
    ASSERT_EQ(reader->frame_count(), static_cast<int>(c.frames.size()));
    EXPECT_EQ(reader->canvas_size(), cv::Size(4, 4));
    // The first seek goes straight to the last frame, so the reader must draw and dispose of the
    // earlier ones by itself.
    EXPECT_EQ(picture(reader->seek(reader->frame_count() - 1)), c.last_frame);
  }
}

TEST(GifReader, LocalMapWinsAndInterlacedRowsLandInPlace) {
  GifRecipe recipe{1, 10, PALETTE, 0, {}};
  // Row r holds index r % 4 so that every row is told apart by colour.
  GifFrameRecipe tall = solid(0, 0, 1, 10, R);
  for (int r = 0; r < 10; ++r) tall.pixels[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(r % 4);
  // Interlaced data holds rows 0 and 8 first, then 4, then 2 and 6, then the odd rows. A reader
  // that wrote them in file order would put row 8 in second place.
  tall.interlaced = true;
  GifFrameRecipe local = solid(0, 0, 1, 1, 0);
  // Index 0 is yellow in this local map but red in PALETTE, so the 'Y' below proves which map was
  // used. The second row keeps green from the frame before.
  local.local_map = {{255, 255, 0}, {0, 0, 0}};
  recipe.frames = {tall, local};
  const auto reader = open_animated_image(testing::write_gif(recipe));
  EXPECT_EQ(picture(reader->seek(0)), rows({"R", "G", "B", "W", "R", "G", "B", "W", "R", "G"}));
  EXPECT_EQ(picture(reader->seek(1)).substr(0, 4), "Y\nG\n");
}

TEST(GifReader, RandomAccessGivesTheSameFramesAsSequentialReading) {
  GifRecipe recipe{3, 3, PALETTE, 0,
               {solid(0, 0, 3, 3, R, 1), solid(0, 0, 2, 2, G, 3), solid(1, 1, 2, 2, B, 2, W), solid(2, 0, 1, 1, W)}};
  const auto bytes = testing::write_gif(recipe);
  const auto sequential = open_animated_image(bytes);
  std::vector<cv::Mat> expected;
  // The clone keeps each expected frame independent of the reader's buffer while later frames are
  // drawn.
  for (int i = 0; i < sequential->frame_count(); ++i) expected.push_back(sequential->seek(i).clone());
  const auto random = open_animated_image(bytes);
  // The order jumps ahead, goes back, steps forward, returns to the start and repeats a frame.
  // With disposals 1, 3 and 2 in the frames passed over, a canvas left over from an earlier seek
  // would show.
  for (int i : {3, 1, 2, 0, 3, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cv::norm(random->seek(i), expected[static_cast<std::size_t>(i)], cv::NORM_INF), 0.0);
    EXPECT_EQ(random->tell(), i);
  }
  // Four frames make 0 to 3 the valid range; both ends are checked just outside it.
  EXPECT_THROW(random->seek(4), std::out_of_range);
  EXPECT_THROW(random->seek(-1), std::out_of_range);
}

TEST(GifReader, DurationsAndAnimationFromTheFile) {
  GifRecipe recipe{2, 2, PALETTE, 0, {solid(0, 0, 2, 2, R), solid(0, 0, 2, 2, G), solid(0, 0, 2, 2, B)}};
  // Delays are in hundredths of a second, so 7 becomes 70 ms. The third frame gets none, which
  // must read as nullopt and stay distinct from a delay of 0.
  recipe.frames[0].delay_cs = 7;
  recipe.frames[1].delay_cs = 0;
  testing::TempDir dir;
  const auto bytes = testing::write_gif(recipe);
  testing::write_file(dir / "a.gif", std::string(bytes.begin(), bytes.end()));
  EXPECT_THROW(open_animated_image(dir / "missing.gif"), ImageReadError);
  const auto reader = open_animated_image(dir / "a.gif");  // read from disk, not memory
  EXPECT_EQ(reader->format(), AnimatedImageFormat::gif);
  EXPECT_TRUE(reader->is_animated());
  EXPECT_EQ(reader->frame_duration_ms(0), 70);
  EXPECT_EQ(reader->frame_duration_ms(1), 0);  // a zero delay is kept, not dropped
  EXPECT_EQ(reader->frame_duration_ms(2), std::nullopt);
  EXPECT_EQ(picture(reader->seek(2)), rows({"BB", "BB"}));

  GifRecipe still{2, 1, PALETTE, 0, {solid(0, 0, 2, 1, W)}};
  const auto one = open_animated_image(testing::write_gif(still));
  EXPECT_FALSE(one->is_animated());
  EXPECT_EQ(one->frame_count(), 1);
}

TEST(GifReader, SurvivesIndicesAndMapsThatDoNotFit) {
  // No colour map at all: black and white; index 2 is beyond it.
  auto no_map = RawGif(3, 1).image(0, 0, 3, 1, {0, 1, 2}).finish();
  EXPECT_EQ(picture(open_animated_image(no_map)->seek(0)), rows({"KWK"}));

  // A two-colour map read with 2-bit codes: index 3 is drawn black; a
  // transparency index beyond the map still marks its pixels transparent.
  const std::vector<GifColour> two{{255, 255, 0}, {255, 255, 255}};
  auto outside = RawGif(4, 1, two).image(0, 0, 4, 1, {0, 1, 2, 3}).finish();
  EXPECT_EQ(picture(open_animated_image(outside)->seek(0)), rows({"YWKK"}));
  // The same pixels as before, now with 3 as the transparent index: index 2 is still drawn black,
  // while index 3 leaves the empty canvas showing.
  auto transparent = RawGif(4, 1, two).control(0, 3).image(0, 0, 4, 1, {0, 1, 2, 3}).finish();
  EXPECT_EQ(picture(open_animated_image(transparent)->seek(0)), rows({"YWK."}));

  // A background index beyond the global map restores to transparent.
  auto background = RawGif(2, 1, two, 200)
                        .image(0, 0, 2, 1, {0, 0})
                        .control(2)
                        .image(0, 0, 1, 1, {1})
                        .image(1, 0, 1, 1, {1})
                        .finish();
  // The canvas goes from "YY" to "WY", disposal 2 clears the left pixel to give ".Y", and the last
  // frame paints the right one white.
  EXPECT_EQ(picture(open_animated_image(background)->seek(2)), rows({".W"}));
}

// 12-bit codes, least significant bit first, as the image data holds them.
std::vector<std::uint8_t> packed_12_bit(const std::vector<unsigned>& codes) {
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned code : codes) {
    // New bits go above those still waiting, and whole bytes leave from the bottom. Codes 2048 and
    // 1 make 0x1800, written as 00 18 00. At most 4 bits wait between codes, so acc never holds
    // more than 16.
    acc |= code << bits;
    for (bits += 12; bits >= 8; bits -= 8, acc >>= 8) out.push_back(static_cast<std::uint8_t>(acc & 0xff));
  }
  // An odd number of codes leaves 4 bits over; they go out in a last byte padded with zeros.
  if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc & 0xff));
  return out;
}

// Some encoders write the largest minimum code size, 11 (12-bit codes from
// the start: clear code 2048, end code 2049, the table from 2050), which
// giflib refuses and other readers take.
TEST(GifReader, ReadsFramesWithMinimumCodeSize11) {
  constexpr unsigned CLEAR = 2048, END = 2049;
  auto bytes = RawGif(6, 1, PALETTE)
                   .image(0, 0, 6, 1, {R, G, B, W, R, G}, 11)  // literal codes only
                   // 1, 2, then "12" (2050) twice: the table grows from what was read.
                   .image(0, 0, 6, 1, {}, 11, {}, packed_12_bit({CLEAR, G, B, 2050, 2050, END}))
                   // 3, then the entry being made (2050) and the next one (2051).
                   .image(0, 0, 6, 1, {}, 11, {}, packed_12_bit({CLEAR, W, 2050, 2051, END}))
                   // An index beyond the colour map is drawn black.
                   .image(0, 0, 6, 1, {}, 11, {}, packed_12_bit({CLEAR, R, 1000, R, R, R, R, END}))
                   .image(0, 0, 6, 1, {B, B, B, B, B, B})  // and an ordinary frame after them
                   .finish();
  const auto reader = open_animated_image(bytes);
  ASSERT_EQ(reader->frame_count(), 5);
  EXPECT_EQ(picture(reader->seek(0)), rows({"RGBWRG"}));
  // G and B give one pixel each and 2050 gives "GB" twice: 1 + 1 + 2 + 2 fills the six pixels.
  EXPECT_EQ(picture(reader->seek(1)), rows({"GBGBGB"}));
  // 2050 is used before it is complete, so it means the previous string plus its own first pixel,
  // "WW"; 2051 is "WWW" in the same way. 1 + 2 + 3 makes six.
  EXPECT_EQ(picture(reader->seek(2)), rows({"WWWWWW"}));
  EXPECT_EQ(picture(reader->seek(3)), rows({"RKRRRR"}));
  EXPECT_EQ(picture(reader->seek(4)), rows({"BBBBBB"}));
  // Going back after the later frames must decode this one again to the same picture.
  EXPECT_EQ(picture(reader->seek(1)), rows({"GBGBGB"}));

  // Data that ends before such a frame is whole fails it, as damaged data does.
  auto cut = RawGif(6, 1, PALETTE)
                 .image(0, 0, 6, 1, {}, 11, {}, packed_12_bit({CLEAR, G, B, END}))
                 .image(0, 0, 6, 1, {R, R, R, R, R, R})
                 .finish();
  const auto damaged = open_animated_image(cut);
  // The short frame supplies 2 of its 6 pixels, yet the file opens and counts both frames; the
  // error waits for the seek.
  ASSERT_EQ(damaged->frame_count(), 2);
  EXPECT_THROW(damaged->seek(0), ImageReadError);
}

TEST(GifReader, RefusesHostileFilesWithAClearError) {
  const std::vector<GifColour> map{{0, 0, 0}, {255, 255, 255}};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message_part;
  };
  RawGif many(1, 1, map);
  // The <= writes one frame more than MAX_ANIMATION_FRAMES, the smallest count that must be
  // refused.
  for (int i = 0; i <= MAX_ANIMATION_FRAMES; ++i) many.image(0, 0, 1, 1, {1});
  const std::vector<Case> cases{
      {"not a GIF", {'G', 'I', 'F', '8', '9'}, "GIF or WebP"},
      {"huge frame rectangle", RawGif(4, 4, map).image(0, 0, 65535, 65535, {1}).finish(), "65535 x 65535"},
      {"huge canvas", RawGif(60000, 60000, map).image(0, 0, 1, 1, {1}).finish(), "canvas"},
      {"zero-size frame", RawGif(4, 4, map).image(0, 0, 0, 3, {}).finish(), "no pixels"},
      {"zero-size canvas", RawGif(0, 0, map).image(0, 0, 1, 1, {1}).finish(), "no pixels"},
      {"no frame", RawGif(4, 4, map).finish(), "no readable frame"},
      {"too many frames", many.finish(), "more than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      open_animated_image(c.bytes);
      // Reached only when opening did not throw. An exception of another type is not caught below
      // and fails the test as well.
      ADD_FAILURE() << "opened";
    } catch (const ImageReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

TEST(GifReader, DamagedFrameDataFailsThatFrameAndTheOnesAfter) {
  const std::vector<GifColour> map{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // Code 7 right after a clear code refers to a table entry that does not exist yet.
  const std::vector<std::uint8_t> bad_lzw{0x3C, 0x3F, 0xFF, 0xFF};
  auto bytes = RawGif(2, 1, map)
                   .image(0, 0, 2, 1, {0, 1})
                   .image(0, 0, 2, 1, {}, 2, {}, bad_lzw)
                   .image(0, 0, 2, 1, {2, 3})
                   .finish();
  const auto reader = open_animated_image(bytes);
  ASSERT_EQ(reader->frame_count(), 3);
  EXPECT_EQ(picture(reader->seek(0)), rows({"RG"}));
  EXPECT_THROW(reader->seek(1), ImageReadError);
  // This frame's own data is sound, but its canvas builds on the damaged frame before it, so it
  // fails too.
  EXPECT_THROW(reader->seek(2), ImageReadError);
  // A failed seek must leave the reader usable: frame 0 still reads correctly afterwards.
  EXPECT_EQ(picture(reader->seek(0)), rows({"RG"}));
}

TEST(GifReader, TruncatedFiles) {
  GifRecipe recipe{8, 8, PALETTE, 0, {solid(0, 0, 8, 8, R), solid(0, 0, 8, 8, G), solid(0, 0, 8, 8, B)}};
  for (int i = 0; i < 64; ++i) recipe.frames[2].pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 4);
  const auto full = testing::write_gif(recipe);
  // Every cut either opens with the frames before the cut or is refused; none crashes.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    std::vector<std::uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    try {
      const auto reader = open_animated_image(part);
      for (int i = 0; i < reader->frame_count(); ++i) {
        try {
          EXPECT_EQ(reader->seek(i).type(), CV_8UC4);
        } catch (const ImageReadError&) {
          // A cut file may count its incomplete last frame, so a failure is accepted at that index
          // alone; an earlier one would mean that whole frames were lost.
          EXPECT_EQ(i, reader->frame_count() - 1) << "only the frame at the cut may fail, cut " << cut;
        }
      }
    } catch (const ImageReadError&) {
    }
  }
  // Cut inside the last frame's data: the first two frames still read.
  const auto reader = open_animated_image(std::vector<std::uint8_t>(full.begin(), full.end() - 6));
  // The cut frame is still counted, so the loss appears on seeking index 2 and not in the count.
  ASSERT_EQ(reader->frame_count(), 3);
  EXPECT_EQ(picture(reader->seek(1)).substr(0, 9), "GGGGGGGG\n");
  EXPECT_THROW(reader->seek(2), ImageReadError);
}

}  // namespace
}  // namespace vistrel
