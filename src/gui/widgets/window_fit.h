// Windows that open within the screen that shows them. A window asks for a
// size and a minimum; on a screen whose free area (without panels and docks)
// holds them it gets exactly those, and elsewhere what the area holds, so
// that no part of it starts off screen and its buttons stay in reach on
// small laptop screens and at large display scalings.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vistrel::gui {

struct WindowPlacement {
  QSize size;       // of the client area
  QSize minimum;    // of the client area
  QPoint position;  // of the frame's top-left corner
};

// `wanted` and `wanted_minimum` are client sizes, `available` the screen's
// free area and `frame` the window manager's decoration around the client
// area. Each dimension keeps the wanted size where the area holds it beside
// the frame, else takes what the area holds; the minimum never exceeds the
// size. The frame is centred in the area (halves rounded down).
WindowPlacement place_window(QSize wanted, QSize wanted_minimum, QRect available, QMargins frame);

// Who places a fitted window: the window itself, centred on its screen (the
// main window), or the toolkit, over the window's parent (dialogs).
enum class WindowPosition { centred_on_screen, over_parent };

// Gives `window` the size and minimum its screen holds (a dialog's screen is
// its parent's), and places it when asked. Once the window is shown and its
// frame is known, a window that still reaches past the free area is fitted
// again. When it moves to another screen its minimum follows that screen,
// and it shrinks if it is larger than the new screen holds.
void fit_to_screen(QWidget* window, QSize wanted, QSize wanted_minimum, WindowPosition position);

// Moves an already sized `window` (a fixed-size dialog) so that its frame lies
// within its screen's free area, as far as the area holds it.
void keep_on_screen(QWidget* window);

}  // namespace vistrel::gui
