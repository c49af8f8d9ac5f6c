#include "gui/widgets/desktop_folder.h"

#include <QDesktopServices>
#include <QUrl>

#include "core/inputs/open_folder.h"
#include "core/platform/paths.h"
#include "gui/widgets/qt_text.h"

namespace vistrel::gui {

bool open_folder_in_desktop(std::string_view path, Reporter& reporter) {
  return open_folder(path, reporter, [](const std::filesystem::path& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qt_text(path_text(folder))));
  });
}

}  // namespace vistrel::gui
