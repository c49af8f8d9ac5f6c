// The trim dialog's timeline: the input's axis as a groove, the kept range
// drawn on it between two handles (start and end), and a thin marker where
// the shown frame stands. Dragging a handle moves that bound; pressing
// elsewhere on the groove, or dragging from there, shows the frame at that
// place. The owner keeps the bounds and says what to draw.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "core/trim/trim_range_editor.h"

namespace vistrel::gui {

class TrimTimeline : public QWidget {
 public:
  explicit TrimTimeline(QWidget* parent = nullptr);

  // What to draw: the axis's length, the bounds and the shown place; a
  // length of 0 draws an empty groove.
  void show_range(double length, double start, double end, std::optional<double> shown);

  // A handle dragged to a place (press, moves and release alike).
  std::function<void(TrimBound which, double place)> on_bound_dragged;
  // The groove pressed or dragged along at a place.
  std::function<void(double place)> on_seek;

  // The x of a place and the place of an x, within the groove.
  int x_of(double place) const;
  double place_of(int x) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The handle a press at `x` takes: the nearer one within reach, the end
  // handle when both sit together right of the middle (so a range shrunk to
  // the end can still be opened to the left).
  std::optional<TrimBound> handle_at(int x) const;
  void drag_to(int x);

  double length_ = 0;
  double start_ = 0;
  double end_ = 0;
  std::optional<double> shown_;
  enum class Drag { none, start, end, seek };
  Drag drag_ = Drag::none;
};

}  // namespace vistrel::gui
