#include "gui/preview/output_result_seek_slider.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace vistrel::gui {

OutputResultSeekSlider::OutputResultSeekSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  // Keys would move it without a press or release, like the wheel.
  setFocusPolicy(Qt::NoFocus);
}

void OutputResultSeekSlider::mousePressEvent(QMouseEvent* event) {
  // Before the slider moves, so that the move already counts as a drag.
  if (event->button() == Qt::LeftButton && on_press) on_press();
  QSlider::mousePressEvent(event);
}

void OutputResultSeekSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && on_release) on_release();
}

void OutputResultSeekSlider::wheelEvent(QWheelEvent* event) { event->ignore(); }

}  // namespace vistrel::gui
