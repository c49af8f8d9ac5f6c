// Files and folders dropped on the input list: the hint line, the hover colour
// and the hand-over of the dropped paths to the input list. It works on the
// list area and the list box of section 1, which the input list controls build.
#pragma once

#include <QMimeData>
#include <string>
#include <vector>

#include "core/dispatch/reporter.h"
#include "core/text/tr.h"
#include "gui/inputs/input_controls.h"
#include "gui/inputs/input_list_model.h"
#include "gui/widgets/fonts.h"

namespace vistrel::gui {

class DragAndDrop {
 public:
  DragAndDrop(InputListControls& controls, InputListModel& inputs, Reporter& reporter, const Translator& translator,
              const FontSet& fonts)
      : controls_(controls), inputs_(inputs), reporter_(reporter), translator_(translator), fonts_(fonts) {}

  // Makes the list area a drop target and puts the hint line above the list box.
  void setup_drag_and_drop();
  void add_drop_zone_hint();
  // The hint of a Qt built without drag and drop: files come through the buttons.
  void add_basic_drop_hint();
  void on_drag_enter();
  void on_drag_leave();
  void on_drop(const QMimeData* data);
  // Adds `paths` under the rules of a drop (folders expanded, media and images
  // sorted, the input mode chosen, the outcome logged); refused during a run.
  // Drops and the files the program is started with both come through here.
  void add_paths(const std::vector<std::string>& paths);

  // The paths a drop carries: local files of a URI list, else the text form
  // with braces and quotes.
  static std::vector<std::string> dropped_paths(const QMimeData* data);

 private:
  void set_list_background(const QColor& colour);
  void add_hint(const QString& text);

  InputListControls& controls_;
  InputListModel& inputs_;
  Reporter& reporter_;
  const Translator& translator_;
  const FontSet& fonts_;
};

}  // namespace vistrel::gui
