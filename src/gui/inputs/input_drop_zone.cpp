#include "gui/inputs/input_drop_zone.h"

#include <QDragEnterEvent>
#include <QDropEvent>

namespace vistrel::gui {
namespace {

bool carries_paths(const QMimeData* data) { return data && (data->hasUrls() || data->hasText()); }

// A drop only reads the paths: it is always taken as a copy, so that no source
// ever deletes the user's files thinking they were moved here.
void accept_as_copy(QDropEvent* event) {
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

}  // namespace

InputDropZone::InputDropZone(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(2);
  setAcceptDrops(true);
}

void InputDropZone::dragEnterEvent(QDragEnterEvent* event) {
  if (!carries_paths(event->mimeData())) return event->ignore();
  accept_as_copy(event);
  if (on_drag_enter) on_drag_enter();
}

void InputDropZone::dragMoveEvent(QDragMoveEvent* event) {
  if (carries_paths(event->mimeData())) accept_as_copy(event);
  else event->ignore();
}

void InputDropZone::dragLeaveEvent(QDragLeaveEvent* event) {
  event->accept();
  if (on_drag_leave) on_drag_leave();
}

void InputDropZone::dropEvent(QDropEvent* event) {
  accept_as_copy(event);
  if (on_drop) on_drop(event->mimeData());
}

}  // namespace vistrel::gui
