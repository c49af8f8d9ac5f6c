// The area of the input list that takes drops: the list box with its scroll
// bar and the hint above them. Drops land on this container rather than on the
// list box itself, so they still arrive (and can be refused with a word) while
// a run keeps the list box disabled.
#pragma once

#include <QMimeData>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

namespace vistrel::gui {

class InputDropZone : public QWidget {
 public:
  explicit InputDropZone(QWidget* parent = nullptr);

  QVBoxLayout* column() const { return column_; }

  std::function<void()> on_drag_enter;
  std::function<void()> on_drag_leave;
  std::function<void(const QMimeData*)> on_drop;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QVBoxLayout* column_;
};

}  // namespace vistrel::gui
