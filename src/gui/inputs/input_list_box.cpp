/*
 * Sizes a multi-select list in whole text rows: both size hints keep the width Qt works out and
 * replace the height with a row count turned into pixels.
 */
#include "gui/inputs/input_list_box.h"

#include <QStyle>

namespace vistrel::gui {

InputListBox::InputListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setUniformItemSizes(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

int InputListBox::row_height() const {
  // A row draws one line of text with the item view's margins above and below.
  return fontMetrics().height() + 2 * style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, this);
}

// The frame takes room at the top and the bottom, so it counts twice: with 20 px rows and a 1 px
// frame, five rows need 102 px.
int InputListBox::height_for_rows(int rows) const { return row_height() * rows + 2 * frameWidth(); }

QSize InputListBox::sizeHint() const {
  return {QListWidget::sizeHint().width(), height_for_rows(REQUESTED_ROWS)};
}

QSize InputListBox::minimumSizeHint() const {
  return {QListWidget::minimumSizeHint().width(), height_for_rows(MINIMUM_ROWS)};
}

}  // namespace vistrel::gui
