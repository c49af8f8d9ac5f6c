// Two parts of one line: the second sits a gap to the right of the first
// while the row is wide enough for both at their natural widths, and moves
// under the first when it is not. The row never asks for more width than the
// wider part, so it does not widen its column or hold the window wide.
#pragma once

#include <QBoxLayout>
#include <QWidget>

namespace vistrel::gui {

class WrappingRow : public QWidget {
 public:
  // `gap`: between the parts on one line; `line_spacing`: between them when stacked.
  WrappingRow(QWidget* parent, int gap, int line_spacing);

  // The two parts, children of this row.
  void set_parts(QWidget* first, QWidget* second);
  bool side_by_side() const { return box_->direction() == QBoxLayout::LeftToRight; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange();

  QBoxLayout* box_;
  QWidget* first_ = nullptr;
  QWidget* second_ = nullptr;
  int gap_;
  int line_spacing_;
};

}  // namespace vistrel::gui
