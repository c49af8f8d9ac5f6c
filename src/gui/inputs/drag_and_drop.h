// Files and folders dropped on the input list: the hint line, the hover colour
// and the hand-over of the dropped paths to the input list.
#pragma once

#include <QMimeData>
#include <string>
#include <vector>

namespace vistrel::gui {

class VideoFrameExtractor;

class DragAndDrop {
 public:
  explicit DragAndDrop(VideoFrameExtractor& app) : app_(app) {}

  // Makes the list area a drop target and puts the hint line above the list box.
  void setup_drag_and_drop();
  void add_drop_zone_hint();
  void on_drag_enter();
  void on_drag_leave();
  void on_drop(const QMimeData* data);

  // The paths a drop carries: local files of a URI list, else the text form
  // with braces and quotes.
  static std::vector<std::string> dropped_paths(const QMimeData* data);

 private:
  void set_list_background(const QColor& colour);

  VideoFrameExtractor& app_;
};

}  // namespace vistrel::gui
