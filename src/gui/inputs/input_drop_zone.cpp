#include "gui/inputs/input_drop_zone.h"

#include <QDragEnterEvent>
#include <QDropEvent>

namespace vistrel::gui {
namespace {

bool carries_paths(const QMimeData* data) { return data && (data->hasUrls() || data->hasText()); }

}  // namespace

InputDropZone::InputDropZone(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(2);
  setAcceptDrops(true);
}

void InputDropZone::dragEnterEvent(QDragEnterEvent* event) {
  if (!carries_paths(event->mimeData())) return event->ignore();
  event->acceptProposedAction();
  if (on_drag_enter) on_drag_enter();
}

void InputDropZone::dragMoveEvent(QDragMoveEvent* event) {
  if (carries_paths(event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void InputDropZone::dragLeaveEvent(QDragLeaveEvent* event) {
  event->accept();
  if (on_drag_leave) on_drag_leave();
}

void InputDropZone::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  if (on_drop) on_drop(event->mimeData());
}

}  // namespace vistrel::gui
