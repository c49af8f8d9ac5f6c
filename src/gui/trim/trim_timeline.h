// The trim dialog's timeline: the input's axis as a groove, the kept range
// drawn on it between two handles (start and end), and a thin marker where
// the shown frame stands. Each handle stands outside the range, the start's
// to the left of its place and the end's to the right, so that a range of a
// single frame still shows two handles side by side. Dragging a handle moves
// that bound; pressing elsewhere on the groove, or dragging from there, shows
// the frame at that place. With the focus it takes the editor keys (TrimKey).
// The owner keeps the bounds and says what to draw.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "core/trim/trim_range_editor.h"

namespace vistrel::gui {

// What a key on the timeline asks for, as video editors bind them.
enum class TrimKey {
  previous_frame,  // Left
  next_frame,      // Right
  jump_back,       // Shift+Left: a second
  jump_forward,    // Shift+Right
  first_frame,     // Home
  last_frame,      // End
  play,            // Space: play or stop the range
  set_start,       // I: the start at the frame shown
  set_end,         // O: the end after the frame shown
};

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
  // An editor key pressed while the timeline has the focus.
  std::function<void(TrimKey key)> on_key;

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
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // The handle a press at `x` takes: the one drawn there or the nearer one
  // within reach; when both are as near, the end handle right of the middle
  // (so a range shrunk to the input's end can still be opened to the left).
  std::optional<TrimBound> handle_at(int x) const;
  // Where a handle is drawn, from its bound's x.
  QRect handle_rect(TrimBound which, int x) const;
  void drag_to(int x);

  double length_ = 0;
  double start_ = 0;
  double end_ = 0;
  std::optional<double> shown_;
  enum class Drag { none, start, end, seek };
  Drag drag_ = Drag::none;
  int grab_offset_ = 0;  // from the bound's x to where its handle was pressed
};

}  // namespace vistrel::gui
