// The crop dialog's drawing surface: the preview picture over a dark
// background with a thin grey border, and the selection overlay on top
// (dimming outside the selection, the picture's outline, the selection's
// outline and dashed line, the eight handles). It draws what the selection
// editor holds and hands mouse and arrow-key input to the dialog; the pointer
// shows what a press would do.
#pragma once

#include <functional>

#include "core/crop/crop_selection_editor.h"
#include "gui/widgets/picture_canvas.h"

namespace vistrel::gui {

class CropCanvas : public PictureCanvas {
 public:
  CropCanvas(const CropSelectionEditor& editor, QWidget* parent = nullptr);

  // Primary button pressed, moved while held, released; canvas pixels.
  std::function<void(CropPoint)> on_press;
  std::function<void(CropPoint)> on_drag;
  std::function<void(CropPoint)> on_release;
  // Arrow keys: one source pixel, ten with Shift.
  std::function<void(int dx, int dy)> on_nudge;

  QSize sizeHint() const override { return {640, 480}; }
  QSize minimumSizeHint() const override { return {200, 150}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void draw_overlay(class QPainter& painter) const;
  void update_cursor(CropPoint at);

  const CropSelectionEditor& editor_;
  bool pressed_ = false;
};

}  // namespace vistrel::gui
