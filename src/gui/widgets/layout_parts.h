// What every section builder shares: the titled frame around a section and
// the translated text of a key.
#pragma once

#include <QGroupBox>
#include <QString>
#include <string_view>

#include "core/text/tr.h"

namespace vistrel::gui {

// A titled group with the 10 px inner margin every section uses.
QGroupBox* section_group(QWidget* parent, const QString& title);

// Shortcut for the translated text of a key.
QString text_of(const Translator& translator, std::string_view key, std::string_view japanese);

}  // namespace vistrel::gui
