// A vertical scroll area that asks for the whole height of its content and
// scrolls only when the window cannot give it that much (the option sections
// with a tall Japanese font at the window's minimum height).
#pragma once

#include <QScrollArea>

namespace vistrel::gui {

class FittedScrollArea : public QScrollArea {
 public:
  explicit FittedScrollArea(QWidget* content, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // The content's own layout changes (rows shown or hidden) change what this asks for.
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vistrel::gui
