/*
 * Paints one picture at a given offset on a dark, bordered background. The image shares the
 * matrix's pixels instead of copying them, so both members are replaced and dropped together. A
 * resize is passed on through on_resized.
 */
#include "gui/preview/output_result_canvas.h"

#include <QPainter>

namespace vistrel::gui {
namespace {

const QColor BACKGROUND(0x20, 0x20, 0x20);
const QColor BORDER(0x80, 0x80, 0x80);

}  // namespace

OutputResultCanvas::OutputResultCanvas(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background for this widget, so paintEvent must fill the whole area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The picture needs four bytes per pixel. Passing the step allows for longer rows: a
// 320-pixel-wide view into a 640-pixel-wide matrix has a step of 2560 bytes, not 1280.
void OutputResultCanvas::show_picture(cv::Mat picture, QPoint offset) {
  picture_ = std::move(picture);
  // BGRA bytes are Qt's 0xAARRGGBB words on little-endian machines; the
  // picture is opaque, so RGB32 draws it without blending.
  image_ = QImage(picture_.data, picture_.cols, picture_.rows, static_cast<qsizetype>(picture_.step),
                  QImage::Format_RGB32);
  offset_ = offset;
  update();
}

void OutputResultCanvas::clear_picture() {
  if (picture_.empty()) return;
  // The image goes first because it points into the matrix's memory.
  image_ = QImage();
  picture_.release();
  update();
}

void OutputResultCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), BACKGROUND);
  painter.setPen(BORDER);
  // A one-pixel pen reaches one pixel past the rectangle's size, so a 320-pixel-wide widget needs
  // a width of 319 to show its right edge.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (!image_.isNull()) painter.drawImage(offset_, image_);
}

void OutputResultCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (on_resized) on_resized();
}

}  // namespace vistrel::gui
