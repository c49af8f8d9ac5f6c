#include "core/trim/trim_range_editor.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

const Translator EN(Language::en);
const Translator JA(Language::ja);

TrimAxis video_axis(double length, double fps) {
  TrimAxis axis;
  axis.length = length;
  axis.fps = fps;
  return axis;
}

TrimAxis images_axis(int count) {
  TrimAxis axis;
  axis.images = true;
  axis.length = count;
  for (int i = 0; i < count; ++i) axis.positions.push_back(i);
  return axis;
}

// Bounds stay inside the input and a frame apart, so a handle never passes
// the other; the stored range is nothing for the whole input.
TEST(TrimRangeEditor, BoundsStayInOrderInsideTheInput) {
  TrimRangeEditor editor;
  editor.set_axis(video_axis(300.0, 30.0), std::nullopt);
  EXPECT_EQ(editor.start(), 0.0);
  EXPECT_EQ(editor.end(), 300.0);
  EXPECT_FALSE(editor.range());

  struct Case {
    TrimBound which;
    double place;
    double start, end;
  };
  const Case cases[] = {
      {TrimBound::start, 240.0, 240.0, 300.0},
      {TrimBound::end, 243.0, 240.0, 243.0},
      {TrimBound::start, 250.0, 243.0 - 1.0 / 30, 243.0},  // stops a frame before the end
      {TrimBound::end, 100.0, 243.0 - 1.0 / 30, 243.0},    // and the end a frame after the start
      {TrimBound::start, -5.0, 0.0, 243.0},
      {TrimBound::end, 999.0, 0.0, 300.0},
  };
  for (const Case& c : cases) {
    editor.set_bound(c.which, c.place);
    EXPECT_NEAR(editor.start(), c.start, 1e-9) << c.place;
    EXPECT_NEAR(editor.end(), c.end, 1e-9) << c.place;
  }
  EXPECT_FALSE(editor.range());  // back to the whole input
  editor.set_bound(TrimBound::start, 240.0);
  EXPECT_EQ(editor.range(), (InputRange{240.0, std::nullopt}));
  editor.set_bound(TrimBound::end, 243.0);
  EXPECT_EQ(editor.range(), (InputRange{240.0, 243.0}));
  editor.reset();
  EXPECT_FALSE(editor.range());

  // A stored range is brought inside a shorter input.
  editor.set_axis(video_axis(10.0, 25.0), InputRange{4.0, 60.0});
  EXPECT_EQ(editor.start(), 4.0);
  EXPECT_EQ(editor.end(), 10.0);
  EXPECT_EQ(editor.range(), (InputRange{4.0, std::nullopt}));
}

// "Set end here" keeps the frame shown as the last one: the end lies where
// the next frame stands.
TEST(TrimRangeEditor, EndAfterTheShownFrame) {
  TrimRangeEditor editor;
  editor.set_axis(video_axis(10.0, 25.0), std::nullopt);
  editor.set_end_after(4.0);
  EXPECT_NEAR(editor.end(), 4.04, 1e-9);
  EXPECT_TRUE(editor.range()->contains(4.0));
  EXPECT_FALSE(editor.range()->contains(4.04));
  editor.set_end_after(9.98);
  EXPECT_FALSE(editor.range());  // the last frame: the whole input

  TrimAxis animation;
  animation.length = 0.95;
  animation.positions = {0.0, 0.1, 0.6, 0.7};
  editor.set_axis(animation, std::nullopt);
  editor.set_end_after(0.1);
  EXPECT_DOUBLE_EQ(editor.end(), 0.6);
  editor.set_end_after(0.7);
  EXPECT_DOUBLE_EQ(editor.end(), 0.95);

  editor.set_axis(images_axis(12), std::nullopt);
  editor.set_end_after(4.0);  // image 5 shown
  EXPECT_EQ(editor.range(), (InputRange{std::nullopt, 5.0}));
  editor.set_bound(TrimBound::start, 2.4);  // images are whole
  EXPECT_EQ(editor.start(), 2.0);
}

// Fields show a time in h:mm:ss.mmm, or image numbers from 1; they take
// seconds or h:mm:ss.mmm, or an image number, inside the input.
TEST(TrimRangeEditor, FieldTextsAndWhatTheyAccept) {
  const TrimAxis video = video_axis(300.0, 30.0);
  EXPECT_EQ(trim_field_text(video, TrimBound::start, 240.0), "0:04:00.000");
  EXPECT_EQ(trim_field_text(video, TrimBound::end, 243.5), "0:04:03.500");
  struct Parse {
    std::string text;
    std::optional<double> place;
  };
  const Parse video_cases[] = {
      {"240", 240.0},         {"4:00", 240.0},      {"0:04:03.500", 243.5}, {" 12.25 ", 12.25},
      {"300", 300.0},         {"300.0004", 300.0},  {"300.01", std::nullopt}, {"-1", std::nullopt},
      {"abc", std::nullopt},  {"", std::nullopt},   {"1:75", std::nullopt},
  };
  for (const Parse& c : video_cases) EXPECT_EQ(parse_trim_field(video, TrimBound::start, c.text), c.place) << c.text;
  // The length shown in milliseconds is the input's own end.
  const TrimAxis odd = video_axis(10.0 / 3.0, 3.0);
  EXPECT_EQ(parse_trim_field(odd, TrimBound::end, trim_field_text(odd, TrimBound::end, odd.length)), odd.length);

  const TrimAxis images = images_axis(12);
  EXPECT_EQ(trim_field_text(images, TrimBound::start, 2.0), "3");
  EXPECT_EQ(trim_field_text(images, TrimBound::end, 10.0), "10");
  EXPECT_EQ(parse_trim_field(images, TrimBound::start, "3"), 2.0);
  EXPECT_EQ(parse_trim_field(images, TrimBound::end, "10"), 10.0);
  for (const char* refused : {"0", "13", "2.5", "x"})
    EXPECT_FALSE(parse_trim_field(images, TrimBound::start, refused)) << refused;
}

TEST(TrimRangeEditor, PositionAndRangeTextsInBothLanguages) {
  const TrimAxis video = video_axis(300.0, 30.0);
  EXPECT_EQ(trim_position_text(video, 241.5, EN), "0:04:01.500 / 0:05:00.000");
  EXPECT_EQ(trim_length_text(video, 240.0, 243.0, EN), "Length: 0:00:03.000");
  EXPECT_EQ(trim_length_text(video, 240.0, 243.0, JA), "長さ: 0:00:03.000");
  const TrimAxis images = images_axis(12);
  EXPECT_EQ(trim_position_text(images, 4.0, EN), "Image 5 / 12");
  EXPECT_EQ(trim_position_text(images, 4.0, JA), "画像 5 / 12");
  EXPECT_EQ(trim_length_text(images, 2.0, 10.0, EN), "Images: 8");
  EXPECT_EQ(trim_length_text(images, 2.0, 10.0, JA), "画像: 8枚");
}

}  // namespace
}  // namespace vistrel
