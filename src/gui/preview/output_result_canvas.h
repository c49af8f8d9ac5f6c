// The output result pane's drawing surface; what it draws, and what happens
// when its size changes, belong to the output result pane.
#pragma once

#include "gui/widgets/picture_canvas.h"

namespace vistrel::gui {

class OutputResultCanvas : public PictureCanvas {
 public:
  using PictureCanvas::PictureCanvas;

  // 220 px high is asked for; the pane may give more or less.
  QSize sizeHint() const override { return {320, 220}; }
};

}  // namespace vistrel::gui
