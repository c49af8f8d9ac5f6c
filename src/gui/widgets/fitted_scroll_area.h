// A vertical scroll area that asks for the whole height of its content and
// scrolls only when the content cannot shrink to the height the window gives
// it (the option sections with a large system font at the window's minimum
// height).
#pragma once

#include <QScrollArea>

namespace vistrel::gui {

// The content of a FittedScrollArea. The scroll area asks a content holding
// wrapped text for its height at the viewport's width; a layout answers the
// height it would like, which would bring the scroll bar whenever wrapped text
// is shown. This answers the least height instead: every part at its minimum,
// wrapped text at the height it needs for the width.
class FittedScrollContent : public QWidget {
 public:
  using QWidget::QWidget;

  int heightForWidth(int width) const override;
};

class FittedScrollArea : public QScrollArea {
 public:
  explicit FittedScrollArea(FittedScrollContent* content, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // The content's own layout changes (rows shown or hidden) change what this asks for.
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vistrel::gui
