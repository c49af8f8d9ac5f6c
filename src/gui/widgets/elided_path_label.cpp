/*
 * Keeps the full text apart from the shown one and elides it afresh whenever the text or the
 * label's size changes. Starting from the full text lets a widened label regain characters it had
 * dropped.
 */
#include "gui/widgets/elided_path_label.h"

#include <QFontMetrics>

namespace vistrel::gui {

ElidedPathLabel::ElidedPathLabel(QWidget* parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void ElidedPathLabel::set_path_text(const QString& text) {
  full_text_ = text;
  setToolTip(text);
  update_shown_text();
}

QSize ElidedPathLabel::minimumSizeHint() const {
  // Room for four ellipses, whatever the text: at 12 pixels each, 48 pixels.
  return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4, QLabel::minimumSizeHint().height()};
}

QSize ElidedPathLabel::sizeHint() const { return minimumSizeHint(); }

void ElidedPathLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  update_shown_text();
}

void ElidedPathLabel::update_shown_text() {
  setText(fontMetrics().elidedText(full_text_, Qt::ElideMiddle, std::max(0, contentsRect().width())));
}

}  // namespace vistrel::gui
