#include "core/crop/crop_selection_editor.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

// A 640 x 480 picture drawn unscaled at (180, 60) on a 1000 x 600 canvas:
// picture point (x, y) is canvas point (x + 180, y + 60).
CropSelectionEditor editor_on_vga(std::optional<CropInfo> stored = std::nullopt) {
  CropSelectionEditor e;
  e.set_image_box(fit_image_box({1000, 600}, {640, 480}));
  e.set_picture({640, 480}, stored);
  return e;
}
CropPoint at(double x, double y) { return {x + 180, y + 60}; }

TEST(CropSelectionEditor, StartsFromTheStoredCropOrTheWholePicture) {
  EXPECT_EQ(editor_on_vga().selection(), (CropRect{0, 0, 640, 480}));
  EXPECT_EQ(editor_on_vga(CropInfo{0.1, 0.1, 0.25, 0.25}).selection(), (CropRect{160, 48, 480, 432}));
  // A stored crop of another shape is shown as the largest rectangle of the ratio inside it.
  CropSelectionEditor e;
  e.set_image_box(fit_image_box({1000, 600}, {640, 480}));
  e.set_ratio(1.0);
  e.set_picture({640, 480}, CropInfo{0.1, 0.1, 0.25, 0.25});
  EXPECT_EQ(e.selection(), (CropRect{160, 80, 480, 400}));
  EXPECT_EQ(e.image_box(), (ImageBox{180, 60, 640, 480}));
}

TEST(CropSelectionEditor, NewDragsWithAndWithoutARatio) {
  CropSelectionEditor e = editor_on_vga(CropInfo{0.5, 0, 0.5, 0});  // presses below start outside it
  e.set_ratio(1.0);
  ASSERT_TRUE(e.press(at(100, 100)));
  e.drag(at(200, 120));
  e.release(at(300, 150));
  EXPECT_EQ(e.selection(), (CropRect{100, 100, 150, 150}));

  e.set_ratio(std::nullopt);
  e.press(at(300, 200));
  e.drag(at(50, 400));
  e.release(at(-100, 700));  // off the picture: along its border
  EXPECT_EQ(e.selection(), (CropRect{0, 200, 300, 480}));

  // A drag of one pixel in width still gives 2.
  e.press(at(10, 10));
  e.drag(at(10, 50));
  e.release(at(11, 50));
  EXPECT_EQ(e.selection(), (CropRect{9.5, 10, 11.5, 50}));
}

TEST(CropSelectionEditor, AClickOrAPressOutsideNeverChangesTheSelection) {
  CropSelectionEditor e = editor_on_vga(CropInfo{0.25, 0.25, 0.25, 0.25});
  const auto before = e.selection();
  // A new selection pending under 2 pixels of movement, released: a click.
  ASSERT_TRUE(e.press(at(20, 20)));
  e.drag(at(21.5, 21.5));
  EXPECT_EQ(e.selection(), before);
  e.release(at(21.9, 20));
  EXPECT_EQ(e.selection(), before);
  EXPECT_FALSE(e.dragging());
  // Inside the selection without moving: a move by nothing.
  e.press(at(320, 240));
  e.release(at(320, 240));
  EXPECT_EQ(e.selection(), before);
  // Outside the picture away from every handle: nothing starts.
  EXPECT_FALSE(e.press({20, 20}));
  e.drag({400, 400});
  e.release({400, 400});
  EXPECT_EQ(e.selection(), before);
}

TEST(CropSelectionEditor, HandlesAndMovesFollowThePointer) {
  CropSelectionEditor e = editor_on_vga(CropInfo{0.25, 0.25, 0.25, 0.25});  // (160, 120, 480, 360)
  e.set_ratio(16.0 / 9.0);  // (160, 150, 480, 330)
  ASSERT_EQ(e.selection(), (CropRect{160, 150, 480, 330}));
  // The se corner keeps 16:9 about nw.
  e.press(at(480, 330));
  e.release(at(560, 480));
  EXPECT_EQ(e.selection(), (CropRect{160, 150, 480 + 80 * 1.0, 150 + 400 * 9.0 / 16.0}));
  // The e edge changes only the width.
  e.press(at(560, 262.5));
  e.release(at(600, 10));
  EXPECT_EQ(e.selection(), (CropRect{160, 150, 600, 375}));
  // Moving against the right border stops there, size unchanged.
  e.press(at(300, 200));
  e.release(at(1000, 200));
  EXPECT_EQ(e.selection(), (CropRect{200, 150, 640, 375}));
  // The nudge keys move by whole pixels and stop at the border too.
  e.nudge(-10, 1);
  EXPECT_EQ(e.selection(), (CropRect{190, 151, 630, 376}));
  e.nudge(0, 1000);
  EXPECT_EQ(e.selection(), (CropRect{190, 255, 630, 480}));
}

TEST(CropSelectionEditor, AHandleOnTheBorderIsHitFromOutsideThePicture) {
  CropSelectionEditor e = editor_on_vga();
  // 10 canvas pixels beyond the se corner, outside the picture.
  EXPECT_EQ(e.hover({180 + 640 + 10, 60 + 480 + 10}), (CropHit{CropDragMode::resize, CropHandle::se}));
  ASSERT_TRUE(e.press({180 + 640 + 10, 60 + 480 + 10}));
  e.release(at(600, 400));
  EXPECT_EQ(e.selection(), (CropRect{0, 0, 600, 400}));
  EXPECT_EQ(e.hover({10, 10}), std::nullopt);
  EXPECT_EQ(e.hover(at(300, 200)), (CropHit{CropDragMode::move, std::nullopt}));
}

TEST(CropSelectionEditor, WithoutAPictureNothingHappens) {
  CropSelectionEditor e = editor_on_vga();
  e.clear_picture();
  EXPECT_FALSE(e.press(at(10, 10)));
  e.nudge(1, 1);
  EXPECT_FALSE(e.selection());
  EXPECT_FALSE(e.crop_info());
  EXPECT_FALSE(e.canvas_selection());
}

}  // namespace
}  // namespace vistrel
