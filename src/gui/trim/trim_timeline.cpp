#include "gui/trim/trim_timeline.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vistrel::gui {
namespace {

constexpr int HANDLE_WIDTH = 10;
constexpr int HANDLE_HEIGHT = 22;
constexpr int GROOVE_HEIGHT = 6;
constexpr int HANDLE_REACH = 8;  // px beside a handle that still take it
// The groove leaves half a handle at each side, so a handle at either end is whole.
constexpr int SIDE = HANDLE_WIDTH / 2 + 1;
const QColor RANGE_COLOUR(0x2f, 0x80, 0xff);

}  // namespace

TrimTimeline::TrimTimeline(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(false);
}

QSize TrimTimeline::sizeHint() const { return {400, HANDLE_HEIGHT + 6}; }
QSize TrimTimeline::minimumSizeHint() const { return {100, HANDLE_HEIGHT + 6}; }

void TrimTimeline::show_range(double length, double start, double end, std::optional<double> shown) {
  length_ = length;
  start_ = start;
  end_ = end;
  shown_ = shown;
  update();
}

int TrimTimeline::x_of(double place) const {
  const int span = std::max(1, width() - 2 * SIDE);
  if (!(length_ > 0)) return SIDE;
  return SIDE + static_cast<int>(std::lround(std::clamp(place / length_, 0.0, 1.0) * span));
}

double TrimTimeline::place_of(int x) const {
  const int span = std::max(1, width() - 2 * SIDE);
  return std::clamp(static_cast<double>(x - SIDE) / span, 0.0, 1.0) * length_;
}

std::optional<TrimBound> TrimTimeline::handle_at(int x) const {
  if (!(length_ > 0)) return std::nullopt;
  const int start_x = x_of(start_), end_x = x_of(end_);
  const int to_start = std::abs(x - start_x), to_end = std::abs(x - end_x);
  if (to_start > HANDLE_REACH && to_end > HANDLE_REACH) return std::nullopt;
  if (to_start != to_end) return to_start < to_end ? TrimBound::start : TrimBound::end;
  if (x < start_x) return TrimBound::start;
  if (x > end_x) return TrimBound::end;
  return start_x < width() / 2 ? TrimBound::end : TrimBound::start;
}

void TrimTimeline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int middle = height() / 2;
  const QRect groove(SIDE, middle - GROOVE_HEIGHT / 2, std::max(1, width() - 2 * SIDE), GROOVE_HEIGHT);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.setBrush(isEnabled() ? QColor(0xd8, 0xd8, 0xd8) : QColor(0xec, 0xec, 0xec));
  painter.drawRoundedRect(groove, 3, 3);
  if (!(length_ > 0)) return;
  const int start_x = x_of(start_), end_x = x_of(end_);
  painter.setPen(Qt::NoPen);
  painter.setBrush(RANGE_COLOUR);
  painter.drawRect(QRect(start_x, groove.top(), std::max(1, end_x - start_x), groove.height()));
  if (shown_) {
    const int x = x_of(*shown_);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    painter.drawLine(x, 1, x, height() - 2);
  }
  for (const int x : {start_x, end_x}) {
    painter.setPen(QPen(RANGE_COLOUR, 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(x - HANDLE_WIDTH / 2.0, middle - HANDLE_HEIGHT / 2.0, HANDLE_WIDTH, HANDLE_HEIGHT),
                            3, 3);
  }
}

void TrimTimeline::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !(length_ > 0)) return;
  const int x = static_cast<int>(std::lround(event->position().x()));
  if (const auto handle = handle_at(x)) drag_ = *handle == TrimBound::start ? Drag::start : Drag::end;
  else drag_ = Drag::seek;
  drag_to(x);
}

void TrimTimeline::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ != Drag::none) drag_to(static_cast<int>(std::lround(event->position().x())));
}

void TrimTimeline::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_ == Drag::none) return;
  drag_to(static_cast<int>(std::lround(event->position().x())));
  drag_ = Drag::none;
}

void TrimTimeline::drag_to(int x) {
  const double place = place_of(x);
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
