/*
 * Paints the picture with the crop selection over it and turns mouse and arrow-key input into
 * callbacks. The selection, the picture's box and the hit test come from the editor, which this
 * code only reads; changing the selection is left to the handlers behind the callbacks. A left
 * press starts a drag, moves report it until the release, and moves outside a drag only update the
 * cursor. The one state kept here is pressed_.
 */
#include "gui/crop/crop_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vistrel::gui {
namespace {

const QColor PICTURE_OUTLINE(0xb0, 0xb0, 0xb0);
const QColor SELECTION(0x2f, 0x80, 0xff);

CropPoint point_of(const QMouseEvent* event) { return {event->position().x(), event->position().y()}; }

Qt::CursorShape cursor_for(const std::optional<CropHit>& hit) {
  if (!hit) return Qt::ArrowCursor;
  if (hit->mode == CropDragMode::move) return Qt::SizeAllCursor;
  if (hit->mode == CropDragMode::new_selection) return Qt::CrossCursor;
  // Modes other than move and new_selection must come with a handle, which is read here without a
  // check.
  switch (*hit->handle) {
    case CropHandle::nw:
    case CropHandle::se: return Qt::SizeFDiagCursor;
    case CropHandle::ne:
    case CropHandle::sw: return Qt::SizeBDiagCursor;
    case CropHandle::n:
    case CropHandle::s: return Qt::SizeVerCursor;
    case CropHandle::e:
    case CropHandle::w: return Qt::SizeHorCursor;
  }
  return Qt::ArrowCursor;
}

}  // namespace

CropCanvas::CropCanvas(const CropSelectionEditor& editor, QWidget* parent) : PictureCanvas(parent), editor_(editor) {
  // Without tracking, Qt reports moves only while a button is held, and the cursor could not
  // follow the hover.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void CropCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (paint_picture(painter)) draw_overlay(painter);
}

void CropCanvas::draw_overlay(QPainter& painter) const {
  const auto selection = editor_.canvas_selection();
  if (!selection) return;
  const ImageBox& box = editor_.image_box();
  const double ix = box.x, iy = box.y, iw = box.width, ih = box.height;
  const double x1 = selection->x1, y1 = selection->y1, x2 = selection->x2, y2 = selection->y2;

  // Dimming: every other pixel black, as a 50 % stipple.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QBrush(Qt::black, Qt::Dense4Pattern));
  // Four bands surround the selection without overlapping, and one of no size is skipped. For a
  // 400 x 300 picture at (0, 0) and a selection from (100, 50) to (300, 200), the top band is 400
  // x 50, the bottom 400 x 100, and the left and right 100 x 150 each.
  if (y1 > iy) painter.drawRect(QRectF(ix, iy, iw, y1 - iy));
  if (y2 < iy + ih) painter.drawRect(QRectF(ix, y2, iw, iy + ih - y2));
  if (x1 > ix) painter.drawRect(QRectF(ix, y1, x1 - ix, y2 - y1));
  if (x2 < ix + iw) painter.drawRect(QRectF(x2, y1, ix + iw - x2, y2 - y1));
  // Otherwise the outlines below would be filled with the stipple, the selection included.
  painter.setBrush(Qt::NoBrush);

  painter.setPen(QPen(PICTURE_OUTLINE, 1));
  painter.drawRect(QRectF(ix, iy, iw, ih));
  const QRectF drawn(QPointF(x1, y1), QPointF(x2, y2));
  painter.setPen(QPen(SELECTION, 2));
  painter.drawRect(drawn);
  // Thin white dashes over the wider blue line keep the border visible on both light and dark
  // pictures.
  QPen dashed(Qt::white, 1);
  dashed.setDashPattern({4, 3});
  painter.setPen(dashed);
  painter.drawRect(drawn);

  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(SELECTION, 2));
  painter.setBrush(Qt::white);
  for (const CropPoint& p : get_handle_positions(*selection))
    painter.drawEllipse(QPointF(p.x, p.y), HANDLE_RADIUS, HANDLE_RADIUS);
}

void CropCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  if (on_press) on_press(point_of(event));
}

void CropCanvas::mouseMoveEvent(QMouseEvent* event) {
  // Both tests are needed: pressed_ says the drag began here, and the button state catches a
  // release that never arrived.
  if (pressed_ && (event->buttons() & Qt::LeftButton)) {
    if (on_drag) on_drag(point_of(event));
    return;
  }
  update_cursor(point_of(event));
}

void CropCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  if (on_release) on_release(point_of(event));
  // Comes after on_release, whose handler may have changed what lies under the pointer.
  update_cursor(point_of(event));
}

void CropCanvas::keyPressEvent(QKeyEvent* event) {
  // Shift makes the step ten times as large: Shift+Left gives dx = -10, dy = 0.
  const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
  int dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    // Other keys go to the base class, so Return and Escape can still reach the dialog around the
    // canvas.
    default: return QWidget::keyPressEvent(event);
  }
  if (on_nudge) on_nudge(dx, dy);
}

void CropCanvas::update_cursor(CropPoint at) { setCursor(cursor_for(editor_.hover(at))); }

}  // namespace vistrel::gui
