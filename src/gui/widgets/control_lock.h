// Locking the window's controls for a run: every control is disabled, and
// afterwards each one gets back exactly the state it had before, whatever was
// set on it meanwhile.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace vistrel::gui {

struct LockedWidgetState {
  QPointer<QWidget> widget;
  bool enabled = true;  // the widget's own state, not the one it inherits
};
// Non-empty exactly while the controls are locked.
using LockedWidgetStates = std::vector<LockedWidgetState>;

// Controls are the widgets a user operates (buttons, fields, lists, sliders,
// spin boxes, choice lists, text areas); containers are passed through to
// their children. Labels in a row with locked controls (captions, hints,
// values) are locked with them, so that the row looks disabled as a whole. Widgets in `never_touched` are skipped with everything inside
// them. Locking twice does nothing more; unlocking restores in reverse order.
void set_controls_locked(QWidget* root, const std::vector<QWidget*>& never_touched, LockedWidgetStates& states,
                         bool locked);

}  // namespace vistrel::gui
