// The input list box: asks for five rows, takes the height the window has to
// spare, and keeps its five rows where the window is short: the option
// sections then scroll (the tallest Japanese layouts at the window's minimum
// height, small screens), rather than leave a list of one or two rows.
#pragma once

#include <QListWidget>

namespace vistrel::gui {

class InputListBox : public QListWidget {
 public:
  static constexpr int REQUESTED_ROWS = 5;
  static constexpr int MINIMUM_ROWS = REQUESTED_ROWS;

  explicit InputListBox(QWidget* parent = nullptr);

  int row_height() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  int height_for_rows(int rows) const;
};

}  // namespace vistrel::gui
