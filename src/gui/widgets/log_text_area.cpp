#include "gui/widgets/log_text_area.h"

#include <QTextDocument>
#include <cmath>

namespace vistrel::gui {

LogTextArea::LogTextArea(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  // Long lines (paths, error texts) wrap, at a word boundary where there is one.
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
}

QSize LogTextArea::sizeHint() const {
  const int margins = 2 * frameWidth() + 2 * static_cast<int>(std::ceil(document()->documentMargin()));
  return {QPlainTextEdit::sizeHint().width(), REQUESTED_LINES * fontMetrics().lineSpacing() + margins};
}

}  // namespace vistrel::gui
