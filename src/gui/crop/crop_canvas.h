// The crop dialog's drawing surface: the preview picture over a dark
// background with a thin grey border, and the selection overlay on top
// (dimming outside the selection, the picture's outline, the selection's
// outline and dashed line, the eight handles). It draws what the selection
// editor holds and hands mouse and arrow-key input to the dialog; the pointer
// shows what a press would do.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

#include <opencv2/core.hpp>

#include "core/crop/crop_selection_editor.h"

namespace vistrel::gui {

class CropCanvas : public QWidget {
 public:
  CropCanvas(const CropSelectionEditor& editor, QWidget* parent = nullptr);

  // Shows an opaque 8-bit BGRA picture with its top left corner at `offset`.
  void show_picture(cv::Mat picture, QPoint offset);
  // Draws the shown picture stretched into `box` until a sharp one for that
  // box arrives: fitting a large picture anew takes too long for a resize.
  void stretch_picture(QRect box);
  void clear_picture();
  bool has_picture() const { return !picture_.empty(); }
  QPoint picture_offset() const { return offset_; }
  QSize picture_size() const { return {picture_.cols, picture_.rows}; }

  std::function<void()> on_resized;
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
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void draw_overlay(class QPainter& painter) const;
  void update_cursor(CropPoint at);

  const CropSelectionEditor& editor_;
  cv::Mat picture_;
  QImage image_;  // a view of picture_'s pixels
  QPoint offset_;
  QSize drawn_size_;  // image_'s own size unless stretched
  bool pressed_ = false;
};

}  // namespace vistrel::gui
