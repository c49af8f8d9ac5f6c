#include "gui/preview/output_result_pane.h"

#include "core/inputs/open_folder.h"
#include "core/platform/paths.h"

namespace vistrel::gui {

OutputResultPane::OutputResultPane(OptionValues& values, Reporter& reporter, const Translator& translator,
                                   const FontSet& fonts)
    : values_(values), reporter_(reporter), translator_(translator), fonts_(fonts) {}

std::vector<QWidget*> OutputResultPane::controls_usable_during_run() const {
  return {widgets_.output_result_open_button};
}

void OutputResultPane::open_output_result_folder() {
  if (output_result_current_path.empty()) return;
  open_folder(path_text(absolute_normal_path(path_from_text(output_result_current_path)).parent_path()), reporter_);
}

}  // namespace vistrel::gui
