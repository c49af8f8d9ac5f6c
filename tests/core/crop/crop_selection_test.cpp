#include "core/crop/crop_selection.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

const cv::Size FULL_HD{1920, 1080};
const cv::Size VGA{640, 480};
constexpr auto R16_9 = 16.0 / 9.0;

void expect_rect(const CropRect& got, const CropRect& want) {
  EXPECT_DOUBLE_EQ(got.x1, want.x1);
  EXPECT_DOUBLE_EQ(got.y1, want.y1);
  EXPECT_DOUBLE_EQ(got.x2, want.x2);
  EXPECT_DOUBLE_EQ(got.y2, want.y2);
}

TEST(CropSelection, PictureIsFittedNeverEnlargedAndCentred) {
  EXPECT_EQ(fit_image_box({1000, 600}, VGA), (ImageBox{180, 60, 640, 480}));
  EXPECT_EQ(fit_image_box({320, 300}, VGA), (ImageBox{0, 30, 320, 240}));
  EXPECT_EQ(fit_image_box({0, 0}, VGA), (ImageBox{0, 0, 1, 1}));
}

TEST(CropSelection, CoordinatesMapBothWaysAndClampToThePicture) {
  const ImageBox box{0, 30, 320, 240};  // a 640 x 480 picture at half size
  expect_rect(image_to_canvas_rect(box, VGA, {100, 100, 300, 150}), {50, 80, 150, 105});
  const struct {
    CropPoint canvas, picture;
  } cases[] = {
      {{50, 80}, {100, 100}},
      {{0.5, 30.25}, {1, 0.5}},
      {{-40, 10}, {0, 0}},        // outside: along the border
      {{500, 400}, {640, 480}},
  };
  for (const auto& c : cases) EXPECT_EQ(canvas_to_image_point(box, VGA, c.canvas), c.picture);
  EXPECT_TRUE(is_point_inside_image(box, {320, 270}));  // borders count
  EXPECT_FALSE(is_point_inside_image(box, {320, 270.5}));
  EXPECT_FALSE(is_point_inside_image(box, {10, 29}));
}

TEST(CropSelection, SelectionAndCropInfoConvertBothWays) {
  const auto crop = selection_to_crop_info(VGA, {64, 48, 576, 432});
  ASSERT_TRUE(crop);
  EXPECT_DOUBLE_EQ(crop->top, 0.1);
  EXPECT_DOUBLE_EQ(crop->bottom, 0.1);
  EXPECT_DOUBLE_EQ(crop->left, 0.1);
  EXPECT_DOUBLE_EQ(crop->right, 0.1);
  // Under 2 pixels in either direction there is nothing to apply.
  EXPECT_FALSE(selection_to_crop_info(VGA, {10, 10, 11.9, 100}));
  EXPECT_FALSE(selection_to_crop_info(VGA, {10, 10, 100, 11}));
  EXPECT_TRUE(selection_to_crop_info(VGA, {10, 10, 12, 12}));
  // The whole picture crops nothing.
  EXPECT_EQ(selection_to_crop_info(VGA, full_image_selection(VGA)), CropInfo{});

  // Back to pixels as a run keeps them: the first pixel and the size round
  // half to even (640 * 0.25390625 = 162.5 -> 162, 413.5 -> 414).
  expect_rect(*crop_info_to_selection(VGA, {0.1, 0.1, 0.25390625, 0.1}), {162, 48, 576, 432});
  // Normalised first: an impossible pair still leaves a sliver (1.28 px -> 1).
  expect_rect(*crop_info_to_selection(VGA, {0, 0, 0.6, 0.6}), {319, 0, 320, 480});
  // Under half a pixel wide: the whole picture, as for no crop.
  expect_rect(*crop_info_to_selection({10, 10}, {0, 0, 0.5, 0.49}), {0, 0, 10, 10});
}

// What the dialog says of a selection is the size of the files it gives, also
// once stored and shown again: a square drawn at odd places stays square.
TEST(CropSelection, TheSizeShownIsTheSizeKept) {
  const cv::Size odd(127, 73);
  const Translator en(Language::en);
  for (const CropRect& drawn : {CropRect{10.8, 5.2, 61.1, 55.5}, CropRect{0.5, 0.5, 72.5, 72.5},
                                fit_ratio_inside_selection(odd, full_image_selection(odd), 1.0),
                                fit_ratio_inside_selection(odd, {3.3, 7.7, 120.1, 70.9}, 1.0)}) {
    const cv::Size shown = crop_selection_kept_size(odd, drawn);
    EXPECT_EQ(shown.width, shown.height);
    const CropInfo stored = _normalize_crop_info(selection_to_crop_info(odd, drawn));
    EXPECT_EQ(crop_region_by_ratio(odd, stored, CropRounding::as_drawn).size(), shown);
    const CropRect again = *crop_info_to_selection(odd, stored);
    EXPECT_EQ(crop_selection_kept_size(odd, again), shown);
    EXPECT_EQ(crop_selection_size_text(odd, again, en), crop_selection_size_text(odd, drawn, en));
  }
  EXPECT_EQ(crop_selection_size_text(odd, {10.8, 5.2, 61.1, 55.5}, en), "Selection: 50 x 50px / Source: 127 x 73px");
}

TEST(CropSelection, TheCropCanvasKeepsAMarginForHandles) {
  // A wide picture fills the canvas less the margin on each side.
  const int m = CROP_CANVAS_MARGIN;
  EXPECT_EQ(crop_preview_box({1000 + 2 * m, 600 + 2 * m}, {2000, 1000}), (ImageBox{m, 50 + m, 1000, 500}));
  EXPECT_EQ(crop_preview_box({1000, 600}, VGA), (ImageBox{180, 60, 640, 480}));  // small pictures as before
  EXPECT_GE(CROP_CANVAS_MARGIN, HANDLE_RADIUS + 2);  // a handle's circle and its outline
}

TEST(CropSelection, ClampingOrdersEdgesAndKeepsTwoPixels) {
  expect_rect(normalize_selection(VGA, 300, 500, -5, 100), {0, 100, 300, 480});
  const struct {
    CropRect in, out;
  } cases[] = {
      {{100, 100, 101, 300}, {99.5, 100, 101.5, 300}},  // widened about its centre
      {{0, 0, 0, 0}, {0, 0, 2, 2}},                     // at the top left border: inwards
      {{640, 480, 640, 480}, {638, 478, 640, 480}},     // at the bottom right border
      {{50, 60, 40, 61}, {40, 59.5, 50, 61.5}},
  };
  for (const auto& c : cases) expect_rect(clamp_selection(VGA, c.in), c.out);
}

TEST(CropSelection, RatiosFitInsideTheSelection) {
  // 9:16 on the whole picture: centred, full height.
  const CropRect tall = fit_ratio_inside_selection(FULL_HD, full_image_selection(FULL_HD), 0.5625);
  expect_rect(tall, {656.25, 0, 1263.75, 1080});
  EXPECT_EQ(crop_selection_size_text(FULL_HD, tall, Translator(Language::en)),
            "Selection: 608 x 1080px / Source: 1920 x 1080px");
  EXPECT_EQ(crop_selection_size_text(FULL_HD, tall, Translator(Language::ja)),
            "選択: 608 x 1080px / 元画像: 1920 x 1080px");
  // Free leaves it; ratio changes only shrink: 16:9 after 9:16 is smaller still.
  expect_rect(fit_ratio_inside_selection(FULL_HD, tall, std::nullopt), tall);
  const CropRect back = fit_ratio_inside_selection(FULL_HD, tall, R16_9);
  EXPECT_DOUBLE_EQ(back.width(), 607.5);
  EXPECT_DOUBLE_EQ(back.height(), 607.5 / R16_9);
  EXPECT_DOUBLE_EQ((back.y1 + back.y2) / 2, 540);
  // A wide selection keeps its height.
  expect_rect(fit_ratio_inside_selection(VGA, {0, 0, 400, 100}, 1.0), {150, 0, 250, 100});
  EXPECT_EQ(crop_ratio_label(CROP_RATIO_CHOICES[0], Translator(Language::en)), "Free");
  EXPECT_EQ(crop_ratio_label(CROP_RATIO_CHOICES[0], Translator(Language::ja)), "自由");
  EXPECT_EQ(crop_ratio_label(CROP_RATIO_CHOICES[4], Translator(Language::ja)), "9:16");
}

TEST(CropSelection, RatioDuringANewDragShortensTheLongerExtent) {
  const struct {
    std::optional<double> ratio;
    CropPoint start, current, want;
  } cases[] = {
      {1.0, {100, 100}, {300, 150}, {150, 150}},
      {1.0, {300, 300}, {100, 250}, {250, 250}},     // up and to the left
      {R16_9, {0, 0}, {160, 400}, {160, 90}},
      {std::nullopt, {0, 0}, {160, 400}, {160, 400}},
      {1.0, {100, 100}, {300, 100.5}, {300, 100.5}}, // under 1 pixel high: as it is
      {1.0, {600, 10}, {700, 200}, {640, 110}},      // kept inside the picture, where the ratio gives way
  };
  for (const auto& c : cases) {
    const CropPoint got = apply_ratio_to_drag(VGA, c.ratio, c.start, c.current);
    EXPECT_DOUBLE_EQ(got.x, c.want.x);
    EXPECT_DOUBLE_EQ(got.y, c.want.y);
  }
}

TEST(CropSelection, HandlesResizeTheirEdgesAndCornersKeepTheRatio) {
  const CropRect s{100, 100, 260, 190};  // 160 x 90: 16:9
  const auto handles = get_handle_positions(s);
  EXPECT_EQ(handles[1], (CropPoint{180, 100}));
  EXPECT_EQ(handles[3], (CropPoint{260, 145}));
  EXPECT_EQ(handles[6], (CropPoint{100, 190}));

  // se with 16:9 keeps the ratio about the fixed nw corner.
  const CropRect se = build_selection_from_handle(VGA, R16_9, s, CropHandle::se, {420, 400});
  expect_rect(se, {100, 100, 420, 280});
  // e changes only the width, ratio or not.
  expect_rect(build_selection_from_handle(VGA, R16_9, s, CropHandle::e, {300, 400}), {100, 100, 300, 190});
  // nw with a ratio: the fixed corner is se.
  expect_rect(build_selection_from_handle(VGA, 1.0, s, CropHandle::nw, {0, 150}), {220, 150, 260, 190});
  // w dragged past the right edge: between the old right edge and the pointer.
  expect_rect(build_selection_from_handle(VGA, std::nullopt, s, CropHandle::w, {400, 0}), {260, 100, 400, 190});
  // Edges squeezed to nothing keep 2 pixels.
  expect_rect(build_selection_from_handle(VGA, std::nullopt, s, CropHandle::n, {0, 190}), {100, 189, 260, 191});
  expect_rect(build_selection_from_handle(VGA, 1.0, std::nullopt, CropHandle::se, {1, 1}), full_image_selection(VGA));
}

TEST(CropSelection, MovingKeepsTheSizeAndStopsAtTheBorder) {
  const CropRect s{100, 100, 300, 200};
  expect_rect(move_selection_by_delta(VGA, s, {150, 150}, {180, 140}), {130, 90, 330, 190});
  const CropRect right = move_selection_by_delta(VGA, s, {150, 150}, {900, 150});
  expect_rect(right, {440, 100, 640, 200});
  expect_rect(move_selection_by_delta(VGA, s, {150, 150}, {-900, -900}), {0, 0, 200, 100});
  expect_rect(move_selection_by_delta(VGA, std::nullopt, {0, 0}, {1, 1}), full_image_selection(VGA));
}

TEST(CropSelection, HitTestTakesHandlesInOrderThenMoveThenNew) {
  const CropRect canvas{100, 100, 400, 300};
  const struct {
    CropPoint at;
    CropHit want;
  } cases[] = {
      {{100, 100}, {CropDragMode::resize, CropHandle::nw}},
      {{112, 88}, {CropDragMode::resize, CropHandle::nw}},  // 12 px away still hits
      {{113, 100}, {CropDragMode::move, std::nullopt}},
      {{250, 311}, {CropDragMode::resize, CropHandle::s}},
      {{410, 200}, {CropDragMode::resize, CropHandle::e}},
      {{250, 200}, {CropDragMode::move, std::nullopt}},
      {{400, 150}, {CropDragMode::move, std::nullopt}},     // on the border
      {{50, 50}, {CropDragMode::new_selection, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(hit_test_crop_control(canvas, c.at), c.want) << c.at.x << "," << c.at.y;
  // On a selection under 24 canvas pixels the handles come first, nw before every other.
  EXPECT_EQ(hit_test_crop_control(CropRect{100, 100, 110, 110}, {105, 105}),
            (CropHit{CropDragMode::resize, CropHandle::nw}));
  EXPECT_EQ(hit_test_crop_control(std::nullopt, {105, 105}), CropHit{});
}

}  // namespace
}  // namespace vistrel
