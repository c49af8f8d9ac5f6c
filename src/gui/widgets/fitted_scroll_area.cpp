#include "gui/widgets/fitted_scroll_area.h"

#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace vistrel::gui {
namespace {

// Below this the sections would show too little to be of use.
constexpr int MINIMUM_HEIGHT = 200;

}  // namespace

int FittedScrollContent::heightForWidth(int width) const {
  const QLayout* column = layout();
  if (!column || !column->hasHeightForWidth()) return QWidget::heightForWidth(width);
  const QMargins margins = column->contentsMargins();
  const int inner_width = width - margins.left() - margins.right();
  int height = column->totalMinimumSize().height();
  // A layout gives a part with wrapped text its height for the width as its minimum.
  for (int i = 0; i < column->count(); ++i) {
    QLayoutItem* item = column->itemAt(i);
    if (!item->isEmpty() && item->hasHeightForWidth())
      height += std::max(0, item->heightForWidth(inner_width) - item->minimumSize().height());
  }
  return height;
}

FittedScrollArea::FittedScrollArea(FittedScrollContent* content, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setWidget(content);
  viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  content->installEventFilter(this);
}

bool FittedScrollArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}


QSize FittedScrollArea::sizeHint() const {
  const QWidget* content = widget();
  if (!content) return QScrollArea::sizeHint();
  const QSize hint = content->sizeHint().expandedTo(content->minimumSizeHint());
  return {hint.width() + verticalScrollBar()->sizeHint().width(), hint.height()};
}

QSize FittedScrollArea::minimumSizeHint() const {
  const QWidget* content = widget();
  if (!content) return QScrollArea::minimumSizeHint();
  // Wide enough for the content beside a scroll bar, so that scrolling never clips it.
  return {content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(),
          std::min(MINIMUM_HEIGHT, content->minimumSizeHint().height())};
}

}  // namespace vistrel::gui
