// Catalogue texts and paths are UTF-8 strings; widgets take Qt's own strings.
#pragma once

#include <QString>
#include <string_view>

namespace vistrel::gui {

inline QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vistrel::gui
