// The window's side of trimming: Trim... opens the trim dialog over the
// window for the inputs listed at that moment; the ranges it sets live in
// the input-list model, whose observers mark the list box and refresh the
// trim status.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/dispatch/reporter.h"
#include "core/text/tr.h"
#include "gui/inputs/input_list_model.h"
#include "gui/trim/trim_dialog.h"
#include "gui/widgets/fonts.h"

namespace vistrel::gui {

class TrimControls {
 public:
  TrimControls(InputListModel& inputs, Reporter& reporter, const Translator& translator, const FontSet& fonts,
               QWidget* dialog_parent);
  TrimControls(const TrimControls&) = delete;
  TrimControls& operator=(const TrimControls&) = delete;

  // Modal: returns once the dialog is closed. Without inputs it only says so.
  // It opens on the input of the window's list row `selected_row` (the first
  // input without one).
  void open_trim_dialog(std::optional<int> selected_row = std::nullopt);
  // The dialog while it is open.
  TrimDialog* dialog() const { return dialog_; }

 private:
  InputListModel& inputs_;
  Reporter& reporter_;
  const Translator& translator_;
  const FontSet& fonts_;
  QPointer<QWidget> dialog_parent_;
  QPointer<TrimDialog> dialog_;
};

}  // namespace vistrel::gui
