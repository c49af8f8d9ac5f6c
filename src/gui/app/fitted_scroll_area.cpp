#include "gui/app/fitted_scroll_area.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace vistrel::gui {
namespace {

// Below this the sections would show too little to be of use.
constexpr int MINIMUM_HEIGHT = 200;

}  // namespace

FittedScrollArea::FittedScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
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
