// The input list box: asks for five rows, takes the height the window has to
// spare, and gives rows up, down to one, before anything below it is cut (the
// tallest Japanese layouts at the window's minimum height).
#pragma once

#include <QListWidget>

namespace vistrel::gui {

class InputListBox : public QListWidget {
 public:
  static constexpr int REQUESTED_ROWS = 5;
  static constexpr int MINIMUM_ROWS = 1;

  explicit InputListBox(QWidget* parent = nullptr);

  int row_height() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  int height_for_rows(int rows) const;
};

}  // namespace vistrel::gui
