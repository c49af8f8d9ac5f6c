/*
 * Switches one box layout between a line and a stack: arrange() picks the direction from the
 * parts' size hints and the row's width, and runs when the parts are set, on a resize and on a
 * layout request.
 */
#include "gui/widgets/wrapping_row.h"

#include <QEvent>
#include <algorithm>

namespace vistrel::gui {

WrappingRow::WrappingRow(QWidget* parent, int gap, int line_spacing)
    : QWidget(parent), box_(new QBoxLayout(QBoxLayout::TopToBottom, this)), gap_(gap), line_spacing_(line_spacing) {
  box_->setContentsMargins(0, 0, 0, 0);
  box_->setSpacing(line_spacing_);
}

void WrappingRow::set_parts(QWidget* first, QWidget* second) {
  first_ = first;
  second_ = second;
  // Each part keeps its natural width; on one line the rest of the row stays empty.
  box_->addWidget(first_, 0, Qt::AlignLeft);
  box_->addWidget(second_, 0, Qt::AlignLeft);
  // The stretch takes the spare room in either direction: to the right of the parts on one line,
  // below them when stacked.
  box_->addStretch(1);
  arrange();
}

QSize WrappingRow::sizeHint() const {
  const QSize hint = box_->sizeHint();
  if (!first_) return hint;
  const int second = second_->isHidden() ? 0 : second_->sizeHint().width();
  // On one line the layout's own hint would be the sum of both parts, so only its height is used.
  return {std::max(first_->sizeHint().width(), second), hint.height()};
}

QSize WrappingRow::minimumSizeHint() const {
  const QSize minimum = box_->minimumSize();
  if (!first_) return minimum;
  const int second = second_->isHidden() ? 0 : second_->minimumSizeHint().width();
  return {std::max(first_->minimumSizeHint().width(), second), minimum.height()};
}

bool WrappingRow::event(QEvent* event) {
  // A part whose text changed may no longer fit beside the other.
  if (event->type() == QEvent::LayoutRequest) arrange();
  return QWidget::event(event);
}

void WrappingRow::resizeEvent(QResizeEvent* event) {
  arrange();
  QWidget::resizeEvent(event);
}

void WrappingRow::arrange() {
  if (!first_) return;
  const bool fits = first_->sizeHint().width() + gap_ + second_->sizeHint().width() <= width();
  // Changing the direction makes the layout post another request that leads back here; returning
  // when nothing changes ends that round.
  if (fits == side_by_side()) return;
  box_->setDirection(fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  box_->setSpacing(fits ? gap_ : line_spacing_);
  updateGeometry();
}

}  // namespace vistrel::gui
