// Running modal dialogs that the window may take down with it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>

namespace vistrel::gui {

// Runs `dialog` (allocated with new, parented to the window) modally and
// deletes it afterwards. Closing the main window while it is open deletes it
// with the window; a dialog on the stack would then be destroyed twice.
// Returns the dialog's result, or nothing when the dialog was taken down.
inline std::optional<int> exec_modal(QDialog* dialog) {
  QPointer<QDialog> guard(dialog);
  const int result = dialog->exec();
  if (!guard) return std::nullopt;
  delete guard.data();
  return result;
}

}  // namespace vistrel::gui
