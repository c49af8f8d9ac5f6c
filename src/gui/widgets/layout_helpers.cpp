#include "gui/widgets/layout_helpers.h"

#include <QComboBox>
#include <QStyle>

namespace vistrel::gui::layout {

int chars_width(const QWidget* widget, int chars) {
  return widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars;
}

QLabel* label(QWidget* parent, const QString& text, const char* name) {
  auto* widget = new QLabel(text, parent);
  if (name) widget->setObjectName(name);
  return widget;
}

QHBoxLayout* hbox(QWidget* widget, int spacing) {
  auto* box = new QHBoxLayout(widget);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(spacing);
  return box;
}

QVBoxLayout* vbox(QWidget* widget, int spacing) {
  auto* box = new QVBoxLayout(widget);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(spacing);
  return box;
}

void set_width_in_chars(QWidget* widget, int chars) {
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    combo->setMinimumContentsLength(chars);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return;
  }
  // Room for the frame and padding around the text.
  const int padding = widget->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget) * 2 + 4;
  widget->setMinimumWidth(chars_width(widget, chars) + padding);
}

QPushButton* button(QWidget* parent, const QString& text, int chars, const char* name) {
  auto* widget = new QPushButton(text, parent);
  widget->setAutoDefault(false);
  if (name) widget->setObjectName(name);
  if (chars > 0) set_width_in_chars(widget, chars);
  return widget;
}

QLineEdit* entry(QWidget* parent, int chars, const char* name) {
  auto* widget = new QLineEdit(parent);
  if (name) widget->setObjectName(name);
  // The text plus the frame and the text margins on both sides.
  widget->setFixedWidth(chars_width(widget, chars) + 12);
  return widget;
}

QFrame* vertical_separator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

void set_text_colour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

}  // namespace vistrel::gui::layout
