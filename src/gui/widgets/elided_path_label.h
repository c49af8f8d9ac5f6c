// A one-line label for a path that may be longer than its room: it never asks
// for the path's full width (so a long folder cannot widen the window), elides
// the middle when short of room and shows the whole path as its tool tip.
#pragma once

#include <QLabel>

namespace vistrel::gui {

class ElidedPathLabel : public QLabel {
 public:
  explicit ElidedPathLabel(QWidget* parent = nullptr);

  void set_path_text(const QString& text);
  QString path_text() const { return full_text_; }

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void update_shown_text();

  QString full_text_;
};

}  // namespace vistrel::gui
