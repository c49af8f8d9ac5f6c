#include "gui/preview/output_result_canvas.h"

#include <QPainter>

namespace vistrel::gui {
namespace {

const QColor BACKGROUND(0x20, 0x20, 0x20);
const QColor BORDER(0x80, 0x80, 0x80);

}  // namespace

OutputResultCanvas::OutputResultCanvas(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void OutputResultCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), BACKGROUND);
  painter.setPen(BORDER);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void OutputResultCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (on_resized) on_resized();
}

}  // namespace vistrel::gui
