// The window's side of manual cropping: Crop Settings opens the crop dialog
// over the window for the inputs listed at that moment; the assignments it
// makes live in the input-list model, whose observers mark the list box and
// refresh the crop status.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/dispatch/reporter.h"
#include "core/text/tr.h"
#include "gui/crop/manual_crop_dialog.h"
#include "gui/inputs/input_list_model.h"
#include "gui/widgets/fonts.h"

namespace vistrel::gui {

class ManualCropControls {
 public:
  ManualCropControls(InputListModel& inputs, Reporter& reporter, const Translator& translator, const FontSet& fonts,
                     QWidget* dialog_parent);
  ManualCropControls(const ManualCropControls&) = delete;
  ManualCropControls& operator=(const ManualCropControls&) = delete;

  // Modal: returns once the dialog is closed. Without inputs it only says so.
  void open_manual_crop_dialog();
  // The dialog while it is open.
  ManualCropDialog* dialog() const { return dialog_; }

 private:
  InputListModel& inputs_;
  Reporter& reporter_;
  const Translator& translator_;
  const FontSet& fonts_;
  QPointer<QWidget> dialog_parent_;
  QPointer<ManualCropDialog> dialog_;
};

}  // namespace vistrel::gui
