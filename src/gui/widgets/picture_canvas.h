// A drawing surface showing at most one opaque picture over a dark
// background with a thin grey border; the output result pane and the crop
// dialog draw on it. What it shows, and what happens when its size changes,
// belong to its owner, which installs `on_resized`.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

#include <opencv2/core.hpp>

class QPainter;

namespace vistrel::gui {

class PictureCanvas : public QWidget {
 public:
  explicit PictureCanvas(QWidget* parent = nullptr);

  // Called after every change of the canvas's size.
  std::function<void()> on_resized;

  // Shows an opaque 8-bit BGRA picture with its top left corner at `offset`;
  // the canvas keeps the picture alive while it shows it.
  void show_picture(cv::Mat picture, QPoint offset);
  // Draws the shown picture stretched into `box` until a sharp one for that
  // box arrives: fitting a large picture anew takes too long for a resize.
  void stretch_picture(QRect box);
  void clear_picture();
  bool has_picture() const { return !picture_.empty(); }
  QPoint picture_offset() const { return offset_; }
  QSize picture_size() const { return {picture_.cols, picture_.rows}; }

 protected:
  // The background, the border and the picture; false when there is no picture.
  bool paint_picture(QPainter& painter) const;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  cv::Mat picture_;
  QImage image_;  // a view of picture_'s pixels
  QPoint offset_;
  QSize drawn_size_;  // image_'s own size unless stretched
};

}  // namespace vistrel::gui
