/*
 * Ties input widgets to observable values in both directions. For each widget a callback
 * registered on the value writes it into the widget, and a signal handler writes the user's input
 * back. The callbacks hold the widget through a QPointer and return false once it is gone, but the
 * handlers hold the value by plain reference, so the value must outlive the widget. Echoes are
 * avoided by signals that only the user raises, or by blocking the widget's signals during the
 * write.
 */
#include "gui/widgets/bindings.h"

#include <QPointer>
#include <QSignalBlocker>
#include <cmath>
#include <memory>

#include "core/text/numbers.h"

namespace vistrel::gui {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void bind_entry(QLineEdit* entry, Observable<std::string>& value) {
  QPointer<QLineEdit> guard(entry);
  value.bind([guard, &value] {
    if (!guard) return false;
    const QString text = qt(value.get());
    // Re-setting equal text would move the cursor to the end while typing.
    if (guard->text() != text) guard->setText(text);
    return true;
  });
  QObject::connect(entry, &QLineEdit::textEdited, entry,
                   [&value](const QString& text) { value.set(text.toStdString()); });
}

void bind_int_entry(QLineEdit* entry, Observable<int>& value, int fallback) {
  QPointer<QLineEdit> guard(entry);
  // Shared by the two lambdas below, which outlive this call: the handler raises the flag around
  // its own set(), and the callback then leaves the text alone.
  auto typing = std::make_shared<bool>(false);
  value.bind([guard, &value, typing] {
    if (!guard) return false;
    if (*typing) return true;  // keep the text as typed, even when it is not a number
    const auto shown = parse_whole_number(guard->text().toStdString());
    // Text that already reads as the value keeps its form; anything else, including text that is
    // no number, is replaced.
    if (!shown || *shown != value.get()) guard->setText(QString::number(value.get()));
    return true;
  });
  QObject::connect(entry, &QLineEdit::textEdited, entry, [&value, typing, fallback](const QString& text) {
    const auto number = parse_whole_number(text.toStdString());
    *typing = true;
    // Unreadable or too large input stores the fallback: typing 3000000000, above INT32_MAX,
    // leaves those digits in the entry while the value becomes the fallback.
    value.set(number && *number >= INT32_MIN && *number <= INT32_MAX ? static_cast<int>(*number) : fallback);
    *typing = false;
  });
}

void bind_check(QCheckBox* check, Observable<bool>& value) {
  QPointer<QCheckBox> guard(check);
  value.bind([guard, &value] {
    if (!guard) return false;
    guard->setChecked(value.get());
    return true;
  });
  // The clicked signal is not raised by setChecked, so the callback above needs no blocker.
  QObject::connect(check, &QCheckBox::clicked, check, [&value](bool checked) { value.set(checked); });
}

namespace {

// Several buttons share one value, each with its own choice; when the value equals none of the
// choices, none of them is checked.
template <class T>
void bind_radio_to(QRadioButton* radio, Observable<T>& value, T choice) {
  QPointer<QRadioButton> guard(radio);
  value.bind([guard, &value, choice] {
    if (!guard) return false;
    // Unchecking one button of an exclusive group needs the group's consent.
    const bool exclusive = guard->autoExclusive();
    guard->setAutoExclusive(false);
    guard->setChecked(value.get() == choice);
    guard->setAutoExclusive(exclusive);
    return true;
  });
  QObject::connect(radio, &QRadioButton::clicked, radio, [&value, choice] { value.set(choice); });
}

}  // namespace

void bind_radio(QRadioButton* radio, Observable<std::string>& value, std::string choice) {
  bind_radio_to<std::string>(radio, value, std::move(choice));
}

void bind_radio(QRadioButton* radio, Observable<int>& value, int choice) { bind_radio_to<int>(radio, value, choice); }

void bind_combo(QComboBox* combo, Observable<std::string>& value) {
  QPointer<QComboBox> guard(combo);
  value.bind([guard, &value] {
    if (!guard) return false;
    const QSignalBlocker block(guard.data());
    // When no item matches exactly, findText gives -1 and the combo box shows no selection.
    guard->setCurrentIndex(guard->findText(qt(value.get()), Qt::MatchExactly));
    return true;
  });
  QObject::connect(combo, &QComboBox::activated, combo,
                   [combo, &value](int index) { value.set(combo->itemText(index).toStdString()); });
}

void bind_spin(QSpinBox* spin, Observable<int>& value) {
  QPointer<QSpinBox> guard(spin);
  value.bind([guard, &value] {
    if (!guard) return false;
    // Unlike clicked or activated, valueChanged is also raised by setValue. Without the blocker, a
    // value of 150 in a box limited to 100 would be written back as 100.
    const QSignalBlocker block(guard.data());
    guard->setValue(value.get());
    return true;
  });
  QObject::connect(spin, &QSpinBox::valueChanged, spin, [&value](int number) { value.set(number); });
}

void bind_slider(QSlider* slider, Observable<int>& value) {
  QPointer<QSlider> guard(slider);
  value.bind([guard, &value] {
    if (!guard) return false;
    const QSignalBlocker block(guard.data());
    guard->setValue(value.get());
    return true;
  });
  QObject::connect(slider, &QSlider::valueChanged, slider, [&value](int number) { value.set(number); });
}

void bind_slider(QSlider* slider, Observable<double>& value) {
  QPointer<QSlider> guard(slider);
  value.bind([guard, &value] {
    if (!guard) return false;
    const QSignalBlocker block(guard.data());
    // Rounds to the nearest step, halves away from zero: 2.4 shows as 2 and 2.5 as 3. As signals
    // are blocked, the value itself stays 2.4 until the slider is moved.
    guard->setValue(static_cast<int>(std::lround(value.get())));
    return true;
  });
  QObject::connect(slider, &QSlider::valueChanged, slider,
                   [&value](int number) { value.set(static_cast<double>(number)); });
}

}  // namespace vistrel::gui
