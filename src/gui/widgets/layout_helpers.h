// Small builders shared by the window's layout code. Widths "in characters"
// are measured with the digit 0 of the widget's own font, as text fields and
// buttons are commonly sized.
#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vistrel::gui::layout {

int chars_width(const QWidget* widget, int chars);

QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr);
// A row or column without margins of its own.
QHBoxLayout* hbox(QWidget* widget, int spacing = 6);
QVBoxLayout* vbox(QWidget* widget, int spacing = 6);

// Controls at least `chars` characters wide; they still grow to fit their text.
void set_width_in_chars(QWidget* widget, int chars);
// Buttons leave room beside their text, also for text that fills its cells.
QPushButton* button(QWidget* parent, const QString& text, int chars = 0, const char* name = nullptr);
// Text fields exactly `chars` characters wide.
QLineEdit* entry(QWidget* parent, int chars, const char* name = nullptr);
QFrame* vertical_separator(QWidget* parent);

// The text colour of an enabled widget; disabled, it takes the style's.
void set_text_colour(QWidget* widget, const QColor& colour);

}  // namespace vistrel::gui::layout
