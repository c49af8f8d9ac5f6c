// The output result pane's drawing surface: dark background with a thin grey
// border. What it draws, and what happens when its size changes, belong to the
// output result preview, which installs `on_resized`.
#pragma once

#include <QWidget>
#include <functional>

namespace vistrel::gui {

class OutputResultCanvas : public QWidget {
 public:
  explicit OutputResultCanvas(QWidget* parent = nullptr);

  // Called after every change of the canvas's size.
  std::function<void()> on_resized;

  // 220 px high is asked for; the pane may give more or less.
  QSize sizeHint() const override { return {320, 220}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace vistrel::gui
