#include "gui/widgets/layout_parts.h"

#include "gui/widgets/qt_text.h"

namespace vistrel::gui {

QString text_of(const Translator& translator, std::string_view key, std::string_view japanese) {
  return qt_text(translator.tr(key, japanese));
}

QGroupBox* section_group(QWidget* parent, const QString& title) {
  auto* group = new QGroupBox(title, parent);
  // The caption sits on the frame's top line, as labelled frames draw it,
  // rather than on a line of its own above the frame.
  group->setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid #b8b8b8; border-radius: 3px; margin-top: 0.5em; padding-top: 0.2em; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0 3px; }"));
  return group;
}

}  // namespace vistrel::gui
