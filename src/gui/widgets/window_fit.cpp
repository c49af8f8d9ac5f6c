#include "gui/widgets/window_fit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace vistrel::gui {
namespace {

QSize room_in(QRect available, QMargins frame) {
  return {std::max(1, available.width() - frame.left() - frame.right()),
          std::max(1, available.height() - frame.top() - frame.bottom())};
}

// A dialog opens on its parent's screen; the toolkit would otherwise take the
// primary screen for a window that has not been shown yet.
QScreen* screen_of(const QWidget* window) {
  if (window->isVisible() || !window->parentWidget()) return window->screen();
  return window->parentWidget()->window()->screen();
}

QMargins frame_margins(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

// The window manager decorates a window only once it is shown; until then a
// shown parent's frame is the best guess, since the same manager draws both.
QMargins frame_of(const QWidget* window) {
  if (window->isVisible()) return frame_margins(window);
  if (const QWidget* parent = window->parentWidget(); parent && parent->window()->isVisible())
    return frame_margins(parent->window());
  return {};
}

// The top-left corner that brings a frame of `frame_size` at `corner` into
// `available`, as far as the area holds it.
QPoint clamped_corner(QPoint corner, QSize frame_size, QRect available) {
  const int x = std::max(available.left(), std::min(corner.x(), available.right() + 1 - frame_size.width()));
  const int y = std::max(available.top(), std::min(corner.y(), available.bottom() + 1 - frame_size.height()));
  return {x, y};
}

// Keeps one window fitted to its screen: after it is shown (once its frame is
// known) and whenever it moves to another screen.
class ScreenFit : public QObject {
 public:
  ScreenFit(QWidget* window, QSize wanted, QSize wanted_minimum, WindowPosition position)
      : QObject(window), window_(window), wanted_(wanted), minimum_(wanted_minimum), position_(position) {
    window->installEventFilter(this);
  }

  void fit_before_show() {
    QScreen* screen = screen_of(window_);
    if (!screen) {
      window_->setMinimumSize(minimum_);
      window_->resize(wanted_);
      return;
    }
    frame_ = frame_of(window_);
    const WindowPlacement placement = place_window(wanted_, minimum_, screen->availableGeometry(), frame_);
    window_->setMinimumSize(placement.minimum);
    window_->resize(placement.size);
    if (position_ == WindowPosition::centred_on_screen) window_->move(placement.position);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    switch (event->type()) {
      case QEvent::Show:
        if (QWindow* handle = window_->windowHandle(); handle && !following_screens_) {
          following_screens_ = true;
          connect(handle, &QWindow::screenChanged, this, [this](QScreen* screen) { follow_screen(screen); });
        }
        fit_after_show();
        break;
      // The window manager's frame arrives with a move or a resize of the
      // window; a user's later moves leave the frame as it was.
      case QEvent::Move:
      case QEvent::Resize:
        if (window_->isVisible() && frame_margins(window_) != frame_) fit_after_show();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void fit_after_show() {
    frame_ = frame_margins(window_);
    QScreen* screen = window_->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    if (available.contains(window_->frameGeometry())) return;
    const WindowPlacement placement = place_window(wanted_, minimum_, available, frame_);
    const QPoint corner = window_->frameGeometry().topLeft();
    window_->setMinimumSize(placement.minimum);
    window_->resize(placement.size);
    window_->move(position_ == WindowPosition::centred_on_screen
                      ? placement.position
                      : clamped_corner(corner, placement.size.grownBy(frame_), available));
  }

  // On another screen the minimum is what that screen holds, and a window
  // larger than it holds shrinks; where the user puts it stays theirs.
  void follow_screen(QScreen* screen) {
    if (!screen) return;
    frame_ = frame_margins(window_);
    const WindowPlacement placement = place_window(wanted_, minimum_, screen->availableGeometry(), frame_);
    window_->setMinimumSize(placement.minimum);
    const QSize fitted = window_->size().boundedTo(room_in(screen->availableGeometry(), frame_));
    if (fitted != window_->size()) window_->resize(fitted);
  }

  QWidget* window_;
  QSize wanted_;
  QSize minimum_;
  WindowPosition position_;
  QMargins frame_;
  bool following_screens_ = false;
};

}  // namespace

WindowPlacement place_window(QSize wanted, QSize wanted_minimum, QRect available, QMargins frame) {
  WindowPlacement placement;
  placement.size = wanted.boundedTo(room_in(available, frame));
  placement.minimum = wanted_minimum.boundedTo(placement.size);
  const QSize frame_size = placement.size.grownBy(frame);
  placement.position = {available.x() + (available.width() - frame_size.width()) / 2,
                        available.y() + (available.height() - frame_size.height()) / 2};
  return placement;
}

void fit_to_screen(QWidget* window, QSize wanted, QSize wanted_minimum, WindowPosition position) {
  auto* fit = new ScreenFit(window, wanted, wanted_minimum, position);
  fit->fit_before_show();
}

void keep_on_screen(QWidget* window) {
  QScreen* screen = screen_of(window);
  if (!screen) return;
  const QSize frame_size = window->size().grownBy(frame_of(window));
  window->move(clamped_corner(window->pos(), frame_size, screen->availableGeometry()));
}

}  // namespace vistrel::gui
