#include "gui/app/toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vistrel::gui {

void install_toolkit_translation(Language language) {
  if (language != Language::ja) return;
  // One per process: the language is fixed for the program's run.
  static QTranslator* translator = nullptr;
  if (translator) return;
  auto* candidate = new QTranslator(QCoreApplication::instance());
  if (!candidate->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete candidate;
    return;
  }
  QCoreApplication::installTranslator(candidate);
  translator = candidate;
}

}  // namespace vistrel::gui
