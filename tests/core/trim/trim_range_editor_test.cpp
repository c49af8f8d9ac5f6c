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
// seconds or h:mm:ss.mmm, or an image number, brought inside the input with
// a notice when it lies outside.
TEST(TrimRangeEditor, FieldTextsAndWhatTheyAccept) {
  const TrimAxis video = video_axis(300.0, 30.0);
  EXPECT_EQ(trim_field_text(video, TrimBound::start, 240.0), "0:04:00.000");
  EXPECT_EQ(trim_field_text(video, TrimBound::end, 243.5), "0:04:03.500");
  using N = TrimFieldNotice;
  struct Parse {
    std::string text;
    TypedPlace typed;
  };
  const Parse video_cases[] = {
      {"240", {240.0}},        {"4:00", {240.0}},     {"0:04:03.500", {243.5}}, {" 12.25 ", {12.25}},
      {"300", {300.0}},        {"300.0004", {300.0}}, {"300.01", {300.0, N::past_input_end}},
      {"-1", {std::nullopt, N::not_a_time}},          {"abc", {std::nullopt, N::not_a_time}},
      {"", {std::nullopt, N::not_a_time}},            {"1:75", {std::nullopt, N::not_a_time}},
  };
  for (const Parse& c : video_cases) EXPECT_EQ(parse_trim_field(video, TrimBound::start, c.text), c.typed) << c.text;
  // The length shown in milliseconds is the input's own end.
  const TrimAxis odd = video_axis(10.0 / 3.0, 3.0);
  EXPECT_EQ(parse_trim_field(odd, TrimBound::end, trim_field_text(odd, TrimBound::end, odd.length)).place, odd.length);

  const TrimAxis images = images_axis(12);
  EXPECT_EQ(trim_field_text(images, TrimBound::start, 2.0), "3");
  EXPECT_EQ(trim_field_text(images, TrimBound::end, 10.0), "10");
  EXPECT_EQ(parse_trim_field(images, TrimBound::start, "3"), TypedPlace{2.0});
  EXPECT_EQ(parse_trim_field(images, TrimBound::end, "10"), TypedPlace{10.0});
  EXPECT_EQ(parse_trim_field(images, TrimBound::start, "0"), (TypedPlace{0.0, N::before_first_image}));
  EXPECT_EQ(parse_trim_field(images, TrimBound::end, "13"), (TypedPlace{12.0, N::past_input_end}));
  for (const char* refused : {"2.5", "x"})
    EXPECT_EQ(parse_trim_field(images, TrimBound::start, refused), (TypedPlace{std::nullopt, N::not_an_image_number}))
        << refused;
}

// A typed place that is refused or moved says so beside the fields, naming
// the field: the bound stays for text of another form, and is set as near as
// the input and the other bound allow otherwise.
TEST(TrimRangeEditor, TypedPlacesOutsideTheRangeAreMovedWithANotice) {
  using N = TrimFieldNotice;
  struct Case {
    TrimBound which;
    std::string text;
    N notice;
    double start, end;
    std::string said;
  };
  TrimRangeEditor editor;
  editor.set_axis(video_axis(10.0, 25.0), std::nullopt);
  const Case video_cases[] = {
      {TrimBound::end, "9", N::none, 0.0, 9.0, ""},
      {TrimBound::end, "99", N::past_input_end, 0.0, 10.0,
       "End: past the end of the input, so it is set to 0:00:10.000."},
      {TrimBound::start, "abc", N::not_a_time, 0.0, 10.0,
       "Start: not a time. Type seconds (12.5) or h:mm:ss.mmm."},
      {TrimBound::end, "10.5", N::past_input_end, 0.0, 10.0,
       "End: past the end of the input, so it is set to 0:00:10.000."},
      {TrimBound::start, "0.16", N::none, 0.16, 10.0, ""},
      {TrimBound::end, "0.1", N::end_not_after_start, 0.16, 0.2,
       "End: must come after the start, so it is set to 0:00:00.200."},
      {TrimBound::start, "12", N::start_not_before_end, 0.16, 0.2,
       "Start: must come before the end, so it is set to 0:00:00.160."},
  };
  for (const Case& c : video_cases) {
    EXPECT_EQ(editor.type_bound(c.which, c.text), c.notice) << c.text;
    EXPECT_NEAR(editor.start(), c.start, 1e-9) << c.text;
    EXPECT_NEAR(editor.end(), c.end, 1e-9) << c.text;
    EXPECT_EQ(trim_field_notice_text(c.notice, editor.axis(), c.which, editor.bound(c.which), EN), c.said) << c.text;
  }
  EXPECT_EQ(trim_field_notice_text(N::past_input_end, editor.axis(), TrimBound::end, 10.0, JA),
            "終了: 入力の終わりを過ぎています。0:00:10.000にしました。");

  editor.set_axis(images_axis(12), std::nullopt);
  const Case image_cases[] = {
      {TrimBound::end, "13", N::past_input_end, 0.0, 12.0, "Last image: there are 12 images, so it is set to 12."},
      {TrimBound::start, "10.5", N::not_an_image_number, 0.0, 12.0,
       "First image: not an image number. Type a whole number from 1 to 12."},
      {TrimBound::start, "0", N::before_first_image, 0.0, 12.0, "First image: images count from 1, so it is set to 1."},
      {TrimBound::start, "5", N::none, 4.0, 12.0, ""},
      {TrimBound::end, "3", N::end_not_after_start, 4.0, 5.0,
       "Last image: cannot come before the first, so it is set to 5."},
      {TrimBound::start, "9", N::start_not_before_end, 4.0, 5.0,
       "First image: cannot come after the last, so it is set to 5."},
  };
  for (const Case& c : image_cases) {
    EXPECT_EQ(editor.type_bound(c.which, c.text), c.notice) << c.text;
    EXPECT_EQ(editor.start(), c.start) << c.text;
    EXPECT_EQ(editor.end(), c.end) << c.text;
    EXPECT_EQ(trim_field_notice_text(c.notice, editor.axis(), c.which, editor.bound(c.which), EN), c.said) << c.text;
  }
  EXPECT_EQ(trim_field_notice_text(N::not_an_image_number, editor.axis(), TrimBound::start, 4.0, JA),
            "最初の画像: 画像番号として読めません。1～12の整数で入力してください。");
}

// The keyboard's jumps: a second of a video, ten images of a sequence.
TEST(TrimRangeEditor, JumpsStayInsideTheInput) {
  const TrimAxis video = video_axis(10.0, 25.0);
  EXPECT_DOUBLE_EQ(trim_jump_place(video, 4.2, 1), 5.2);
  EXPECT_DOUBLE_EQ(trim_jump_place(video, 0.4, -1), 0.0);
  EXPECT_DOUBLE_EQ(trim_jump_place(video, 9.5, 1), 10.0);
  const TrimAxis images = images_axis(12);
  EXPECT_DOUBLE_EQ(trim_jump_place(images, 3.0, 1), 11.0);  // the last image stands at 11
  EXPECT_DOUBLE_EQ(trim_jump_place(images, 3.0, -1), 0.0);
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
