// The output result pane's seek slider: reports the primary button's press
// and release to the playback, which pauses while the user drags and seeks
// on release. The wheel is left to the surrounding scroll area, since a
// wheel step would move the slider without any press or release.
#pragma once

#include <QSlider>
#include <functional>

namespace vistrel::gui {

class OutputResultSeekSlider : public QSlider {
 public:
  explicit OutputResultSeekSlider(QWidget* parent = nullptr);

  std::function<void()> on_press;
  std::function<void()> on_release;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace vistrel::gui
