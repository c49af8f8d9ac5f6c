#include "gui/app/toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vistrel::gui {

void install_toolkit_translation(Language language) {
  // Dates and sizes in the toolkit's dialogs follow the interface language;
  // an English system keeps its own way of writing them.
  if (language == Language::ja)
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  else
    QLocale::setDefault(QLocale::system().language() == QLocale::English ? QLocale::system()
                                                                          : QLocale(QLocale::English));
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
