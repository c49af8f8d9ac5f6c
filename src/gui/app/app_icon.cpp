#include "gui/app/app_icon.h"

#include "core/platform/paths.h"
#include "gui/widgets/qt_text.h"

// The resource lives in the static GUI library, whose linker drops it unless
// something refers to it; this reference keeps it and registers it. Outside
// any namespace, as the resource's registration function is.
static void register_icon_resource() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(vistrel);
    return true;
  }();
  (void)registered;
}

namespace vistrel::gui {
namespace {

// QIcon accepts any path, even one that does not exist, and is then not null
// but has nothing to draw: only a picture that reads counts.
QIcon readable_icon(const QString& path) {
  QIcon icon(path);
  if (icon.availableSizes().isEmpty() || icon.pixmap(icon.availableSizes().front()).isNull()) return {};
  return icon;
}

}  // namespace

QIcon load_app_icon(const QString& embedded, const std::filesystem::path& icon_file) {
  register_icon_resource();
  QIcon icon = readable_icon(embedded);
  if (icon.isNull()) icon = readable_icon(qt_text(path_text(icon_file)));
  return icon;
}

}  // namespace vistrel::gui
