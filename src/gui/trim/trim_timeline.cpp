/*
 * Draws a strip with a range, its two handles and a line at the shown place, and turns mouse and
 * key input into callbacks. A press picks what is dragged, and press, move and release all report
 * through drag_to(). Dragging does not change the stored bounds: the handles move when the owner
 * answers with show_range(). Until a length above zero has been given, presses start no drag and
 * keys go to the base class.
 */
#include "gui/trim/trim_timeline.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace vistrel::gui {
namespace {

constexpr int HANDLE_WIDTH = 9;
constexpr int HANDLE_HEIGHT = 22;
constexpr int GROOVE_HEIGHT = 6;
constexpr int HANDLE_REACH = 6;  // px beside a handle that still take it
// The groove leaves a handle's width at each side, so a handle at either end is whole.
constexpr int SIDE = HANDLE_WIDTH + 2;
const QColor RANGE_COLOUR(0x2f, 0x80, 0xff);

// Distance from `x` to the span [left, right]; 0 inside it.
int distance_to(int x, int left, int right) { return x < left ? left - x : (x > right ? x - right : 0); }

}  // namespace

TrimTimeline::TrimTimeline(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(false);
  setFocusPolicy(Qt::StrongFocus);
}

// 22 + 8 gives a height of 30, which leaves 4 px above and below a handle.
QSize TrimTimeline::sizeHint() const { return {400, HANDLE_HEIGHT + 8}; }
QSize TrimTimeline::minimumSizeHint() const { return {100, HANDLE_HEIGHT + 8}; }

void TrimTimeline::show_range(double length, double start, double end, std::optional<double> shown) {
  length_ = length;
  start_ = start;
  end_ = end;
  shown_ = shown;
  update();
}

// Maps a place to a pixel on the groove. At width 422 the span is 422 - 22 = 400, so place 25 of
// length 100 lands at 11 + 100 = 111. Places off the axis are clamped to its ends, and a length of
// zero or NaN gives the left end.
int TrimTimeline::x_of(double place) const {
  const int span = std::max(1, width() - 2 * SIDE);
  if (!(length_ > 0)) return SIDE;
  return SIDE + static_cast<int>(std::lround(std::clamp(place / length_, 0.0, 1.0) * span));
}

// The inverse of x_of(), as fine as one pixel: length 3600 over a span of 400 moves in steps of 9.
// A pointer beyond the groove gives 0 or the full length, and the span of at least 1 keeps the
// division valid in a very narrow widget.
double TrimTimeline::place_of(int x) const {
  const int span = std::max(1, width() - 2 * SIDE);
  return std::clamp(static_cast<double>(x - SIDE) / span, 0.0, 1.0) * length_;
}

// With both bounds at one pixel the handles touch without overlapping: the start's covers x - 9 to
// x - 1, the end's x to x + 8.
QRect TrimTimeline::handle_rect(TrimBound which, int x) const {
  const int top = height() / 2 - HANDLE_HEIGHT / 2;
  // The start's handle ends at its place, the end's begins at it.
  return which == TrimBound::start ? QRect(x - HANDLE_WIDTH, top, HANDLE_WIDTH, HANDLE_HEIGHT)
                                   : QRect(x, top, HANDLE_WIDTH, HANDLE_HEIGHT);
}

std::optional<TrimBound> TrimTimeline::handle_at(int x) const {
  if (!(length_ > 0)) return std::nullopt;
  const int start_x = x_of(start_), end_x = x_of(end_);
  const int to_start = distance_to(x, start_x - HANDLE_WIDTH, start_x);
  const int to_end = distance_to(x, end_x, end_x + HANDLE_WIDTH);
  if (to_start > HANDLE_REACH && to_end > HANDLE_REACH) return std::nullopt;
  if (to_start != to_end) return to_start < to_end ? TrimBound::start : TrimBound::end;
  // On a tie, the handle with more room to move wins. With both bounds at the left end, a press on
  // them takes the end's handle, which can go right; at the right end it takes the start's.
  // Otherwise a closed range could be stuck there.
  return start_x < width() / 2 ? TrimBound::end : TrimBound::start;
}

// Later parts cover earlier ones, so the handles are drawn last and stay whole where the line of
// the shown frame crosses them.
void TrimTimeline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int middle = height() / 2;
  const QRect groove(SIDE, middle - GROOVE_HEIGHT / 2, std::max(1, width() - 2 * SIDE), GROOVE_HEIGHT);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.setBrush(isEnabled() ? QColor(0xd8, 0xd8, 0xd8) : QColor(0xec, 0xec, 0xec));
  painter.drawRoundedRect(groove, 3, 3);
  if (hasFocus()) {
    // The keys go here: the usual dotted focus frame around the whole strip.
    QPen focus(palette().color(QPalette::Highlight), 1, Qt::DotLine);
    painter.setPen(focus);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  if (!(length_ > 0)) return;
  const int start_x = x_of(start_), end_x = x_of(end_);
  painter.setPen(Qt::NoPen);
  painter.setBrush(RANGE_COLOUR);
  // At least 1 px wide, so a range whose bounds fall on the same pixel still shows.
  painter.drawRect(QRect(start_x, groove.top(), std::max(1, end_x - start_x), groove.height()));
  if (shown_) {
    const int x = x_of(*shown_);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    painter.drawLine(x, 1, x, height() - 2);
  }
  // Each handle a bracket: rounded on its outer side, square where it meets its bound.
  for (const TrimBound which : {TrimBound::start, TrimBound::end}) {
    // Inset by 1 because the 2 px pen reaches 1 px past the path; the outline then stays inside
    // the handle's rectangle.
    const QRectF r = QRectF(handle_rect(which, which == TrimBound::start ? start_x : end_x)).adjusted(1, 1, -1, -1);
    constexpr double radius = 3;
    QPainterPath path;
    if (which == TrimBound::start) {
      path.moveTo(r.right(), r.top());
      path.lineTo(r.left() + radius, r.top());
      path.quadTo(r.left(), r.top(), r.left(), r.top() + radius);
      path.lineTo(r.left(), r.bottom() - radius);
      path.quadTo(r.left(), r.bottom(), r.left() + radius, r.bottom());
      path.lineTo(r.right(), r.bottom());
    } else {
      path.moveTo(r.left(), r.top());
      path.lineTo(r.right() - radius, r.top());
      path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
      path.lineTo(r.right(), r.bottom() - radius);
      path.quadTo(r.right(), r.bottom(), r.right() - radius, r.bottom());
      path.lineTo(r.left(), r.bottom());
    }
    path.closeSubpath();
    painter.setPen(QPen(RANGE_COLOUR, 2));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    // A grip line on the inner edge marks the bound itself.
    painter.setPen(QPen(RANGE_COLOUR, 2));
    const double grip = which == TrimBound::start ? r.right() - 2.5 : r.left() + 2.5;
    painter.drawLine(QPointF(grip, r.top() + 4), QPointF(grip, r.bottom() - 4));
  }
}

void TrimTimeline::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !(length_ > 0)) return;
  const int x = static_cast<int>(std::lround(event->position().x()));
  // An offset left from an earlier handle drag would shift a seek.
  grab_offset_ = 0;
  if (const auto handle = handle_at(x)) {
    drag_ = *handle == TrimBound::start ? Drag::start : Drag::end;
    // A handle pressed anywhere on it moves with the pointer, without jumping to it.
    const int bound_x = x_of(*handle == TrimBound::start ? start_ : end_);
    const QRect drawn = handle_rect(*handle, bound_x);
    // QRect::right() is left + width - 1, so the + 1 takes in the bound's own pixel on the start's
    // handle. With the bound at 100 and a press at 95 the offset is -5, and drag_to() turns 95
    // back into 100. A press beside the handle, within its reach, keeps offset 0 and brings the
    // bound to the pointer.
    if (x >= drawn.left() && x <= drawn.right() + 1) grab_offset_ = x - bound_x;
  } else {
    drag_ = Drag::seek;
  }
  // Reports at once, so a click without any movement already seeks.
  drag_to(x);
}

void TrimTimeline::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ != Drag::none) drag_to(static_cast<int>(std::lround(event->position().x())));
}

void TrimTimeline::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_ == Drag::none) return;
  // The last position is reported before drag_ is cleared, since drag_to() does nothing once it is
  // none.
  drag_to(static_cast<int>(std::lround(event->position().x())));
  drag_ = Drag::none;
}

void TrimTimeline::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  std::optional<TrimKey> key;
  switch (event->key()) {
    case Qt::Key_Left: key = shift ? TrimKey::jump_back : TrimKey::previous_frame; break;
    case Qt::Key_Right: key = shift ? TrimKey::jump_forward : TrimKey::next_frame; break;
    case Qt::Key_Home: key = TrimKey::first_frame; break;
    case Qt::Key_End: key = TrimKey::last_frame; break;
    case Qt::Key_Space: key = TrimKey::play; break;
    case Qt::Key_I: key = TrimKey::set_start; break;
    case Qt::Key_O: key = TrimKey::set_end; break;
    default: break;
  }
  // Keys not taken here go to the base class, which lets them travel on to the parent widget.
  if (!key || !on_key || !(length_ > 0)) return QWidget::keyPressEvent(event);
  event->accept();
  on_key(*key);
}

void TrimTimeline::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // paintEvent() draws the focus frame from hasFocus(), so a focus change needs a repaint.
  update();
}

void TrimTimeline::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

// Only the axis limits are applied to the place. A start dragged past the end is reported as it
// is, and the receiver decides what the bounds become.
void TrimTimeline::drag_to(int x) {
  const double place = place_of(x - grab_offset_);
  switch (drag_) {
    case Drag::start:
      if (on_bound_dragged) on_bound_dragged(TrimBound::start, place);
      break;
    case Drag::end:
      if (on_bound_dragged) on_bound_dragged(TrimBound::end, place);
      break;
    case Drag::seek:
      if (on_seek) on_seek(place);
      break;
    case Drag::none: break;
  }
}

}  // namespace vistrel::gui
