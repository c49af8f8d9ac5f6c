/*
 * Paints a picture through an image that borrows its pixels, so both are replaced and dropped
 * together. Showing, stretching and clearing only change state and request a repaint; the drawing
 * happens in the paint event.
 */
#include "gui/widgets/picture_canvas.h"

#include <QPainter>

namespace vistrel::gui {
namespace {

const QColor BACKGROUND(0x20, 0x20, 0x20);
const QColor BORDER(0x80, 0x80, 0x80);

}  // namespace

PictureCanvas::PictureCanvas(QWidget* parent) : QWidget(parent) {
  // Qt then does not clear the background first, so painting must fill the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureCanvas::show_picture(cv::Mat picture, QPoint offset) {
  // Taken over before the image is built, since the image points into this buffer and copies
  // nothing.
  picture_ = std::move(picture);
  // BGRA bytes are Qt's 0xAARRGGBB words on little-endian machines; the
  // picture is opaque, so RGB32 draws it without blending.
  image_ = QImage(picture_.data, picture_.cols, picture_.rows, static_cast<qsizetype>(picture_.step),
                  QImage::Format_RGB32);
  offset_ = offset;
  drawn_size_ = image_.size();
  update();
}

void PictureCanvas::stretch_picture(QRect box) {
  offset_ = box.topLeft();
  drawn_size_ = box.size();
  update();
}

void PictureCanvas::clear_picture() {
  if (picture_.empty()) return;
  // The borrowing image goes before the pixels it points to.
  image_ = QImage();
  picture_.release();
  update();
}

bool PictureCanvas::paint_picture(QPainter& painter) const {
  painter.fillRect(rect(), BACKGROUND);
  painter.setPen(BORDER);
  // A one-pixel outline reaches one pixel past its rectangle's width and height, hence the
  // shrinking.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (image_.isNull()) return false;
  if (drawn_size_ == image_.size()) painter.drawImage(offset_, image_);
  else painter.drawImage(QRect(offset_, drawn_size_), image_);
  return true;
}

void PictureCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint_picture(painter);
}

void PictureCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (on_resized) on_resized();
}

}  // namespace vistrel::gui
