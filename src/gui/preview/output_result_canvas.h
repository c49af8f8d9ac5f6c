// The output result pane's drawing surface: dark background with a thin grey
// border, and at most one picture placed on it. What it draws, and what
// happens when its size changes, belong to the output result pane, which
// installs `on_resized`.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

#include <opencv2/core.hpp>

namespace vistrel::gui {

class OutputResultCanvas : public QWidget {
 public:
  explicit OutputResultCanvas(QWidget* parent = nullptr);

  // Called after every change of the canvas's size.
  std::function<void()> on_resized;

  // Shows an opaque 8-bit BGRA picture with its top left corner at `offset`;
  // the canvas keeps the picture alive while it shows it.
  void show_picture(cv::Mat picture, QPoint offset);
  void clear_picture();
  bool has_picture() const { return !picture_.empty(); }
  QPoint picture_offset() const { return offset_; }
  QSize picture_size() const { return {picture_.cols, picture_.rows}; }

  // 220 px high is asked for; the pane may give more or less.
  QSize sizeHint() const override { return {320, 220}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  cv::Mat picture_;
  QImage image_;  // a view of picture_'s pixels
  QPoint offset_;
};

}  // namespace vistrel::gui
