/*
 * Walks the widget tree depth first, disabling what it locks and appending an entry for it to the
 * caller's list; unlocking reads that list from the back and empties it. The list is also the only
 * record that a lock is in force, so the call that unlocks needs the same list as the call that
 * locked.
 */
#include "gui/widgets/control_lock.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>

namespace vistrel::gui {
namespace {

bool is_control(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
         qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
         qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
         qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

void lock(QWidget* widget, LockedWidgetStates& states) {
  states.push_back({widget, !widget->testAttribute(Qt::WA_Disabled)});
  widget->setEnabled(false);
}

void lock_below(QWidget* parent, const std::vector<QWidget*>& never_touched, LockedWidgetStates& states) {
  bool controls_locked = false;
  // Labels wait until the loop ends, because a caption may come before the control that decides
  // its fate. Only controls directly under the same parent count; one locked inside a nested
  // container leaves these labels alone.
  std::vector<QLabel*> labels;
  for (QObject* child : parent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // Dialogs are windows of their own, not part of this one.
    if (!widget || widget->isWindow()) continue;
    if (std::find(never_touched.begin(), never_touched.end(), widget) != never_touched.end()) continue;
    if (is_control(widget)) {
      // A control's inner parts follow it.
      lock(widget, states);
      controls_locked = true;
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      labels.push_back(label);
    } else {
      lock_below(widget, never_touched, states);
    }
  }
  // Labels beside locked controls name or explain them, and look locked with them.
  if (controls_locked)
    for (QLabel* label : labels) lock(label, states);
}

}  // namespace

void set_controls_locked(QWidget* root, const std::vector<QWidget*>& never_touched, LockedWidgetStates& states,
                         bool locked) {
  if (locked) {
    // A second pass would record the already disabled widgets as disabled, and unlocking would
    // then leave them so.
    if (!states.empty() || !root) return;
    lock_below(root, never_touched, states);
    return;
  }
  // The pointer is null for a widget destroyed during the lock, which is skipped.
  for (auto it = states.rbegin(); it != states.rend(); ++it)
    if (it->widget) it->widget->setEnabled(it->enabled);
  states.clear();
}

}  // namespace vistrel::gui
