// Two-way links between option values and the widgets that show them. A
// widget writes its value only on the user's own edits, so showing a value
// never writes it back.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <string>

#include "gui/widgets/observable.h"

namespace vistrel::gui {

void bind_entry(QLineEdit* entry, Observable<std::string>& value);
// An integer typed as text; text that is not a whole number reads as `fallback`
// (the entry keeps what the user typed).
void bind_int_entry(QLineEdit* entry, Observable<int>& value, int fallback);
void bind_check(QCheckBox* check, Observable<bool>& value);
void bind_radio(QRadioButton* radio, Observable<std::string>& value, std::string choice);
void bind_radio(QRadioButton* radio, Observable<int>& value, int choice);
// A read-only choice showing the value among its items (none when it is not one).
void bind_combo(QComboBox* combo, Observable<std::string>& value);
void bind_spin(QSpinBox* spin, Observable<int>& value);
void bind_slider(QSlider* slider, Observable<int>& value);
void bind_slider(QSlider* slider, Observable<double>& value);

}  // namespace vistrel::gui
