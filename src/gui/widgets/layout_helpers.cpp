#include "gui/widgets/layout_helpers.h"

#include <QComboBox>
#include <QStyle>
#include <algorithm>

namespace vistrel::gui::layout {
namespace {

// The style leaves a long text a few pixels to each side, which Japanese text,
// whose characters fill their cells, touches: half a line of room on each side.
class PaddedButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

  QSize sizeHint() const override {
    const QSize hint = QPushButton::sizeHint();
    if (text().isEmpty()) return hint;
    const int padded = fontMetrics().horizontalAdvance(text()) + fontMetrics().height();
    return {std::max(hint.width(), padded), hint.height()};
  }
};

}  // namespace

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
  auto* widget = new PaddedButton(text, parent);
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
  // A disabled widget keeps the style's disabled colour, as its neighbours do.
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, colour);
    palette.setColor(group, QPalette::Text, colour);
  }
  widget->setPalette(palette);
}

}  // namespace vistrel::gui::layout
