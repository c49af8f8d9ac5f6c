/*
 * Opens the modal trim dialog on a copy of the current input list, or says that the list is empty.
 */
#include "gui/trim/trim_controls.h"

#include "gui/widgets/modal.h"

#include <algorithm>

namespace vistrel::gui {

TrimControls::TrimControls(InputListModel& inputs, Reporter& reporter, const Translator& translator,
                           const FontSet& fonts, QWidget* dialog_parent)
    : inputs_(inputs), reporter_(reporter), translator_(translator), fonts_(fonts), dialog_parent_(dialog_parent) {}

void TrimControls::open_trim_dialog(std::optional<int> selected_row) {
  // One dialog at a time: a call while it is open does nothing.
  if (dialog_) return;
  std::vector<ManualCropItem> items = inputs_._manual_crop_items();
  if (items.empty()) {
    reporter_.messagebox_info("msg.trim_no_inputs_title", "msg.trim_no_inputs_body", "入力がありません",
                              "トリムを設定する前に、動画・アニメーション・画像を追加してください。");
    return;
  }
  // A row of a sequence's image stands for the sequence, the one item then.
  int first = 0;
  // A row at or past the end of the items leaves the first one selected, and a negative row is
  // raised to 0.
  if (selected_row && inputs_.input_mode() == InputMode::media &&
      *selected_row < static_cast<int>(items.size()))
    first = std::max(0, *selected_row);
  dialog_ = new TrimDialog(std::move(items), inputs_, translator_, fonts_, dialog_parent_, first);
  exec_modal(dialog_);
}

}  // namespace vistrel::gui
