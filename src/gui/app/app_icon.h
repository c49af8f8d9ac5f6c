// The program's icon, as the window and the application show it.
#pragma once

#include <QIcon>
#include <QString>
#include <filesystem>

namespace vistrel::gui {

// The icon compiled into the program.
inline const QString EMBEDDED_ICON = QStringLiteral(":/vistrel/app.png");

// The first of `embedded` (a resource path) and `icon_file` that holds a
// picture Qt can read; a null icon when neither does, so that the caller
// keeps the toolkit's own icon.
QIcon load_app_icon(const QString& embedded, const std::filesystem::path& icon_file);

}  // namespace vistrel::gui
