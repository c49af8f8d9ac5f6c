// The window's font set: every part that builds widgets takes its fonts from here.
#pragma once

#include <QFont>
#include <QStringList>

#include "core/text/language.h"

namespace vistrel::gui {

struct FontSet {
  QFont default_font;  // "default"
  QFont heading;       // bold
  QFont text;          // the processing log
  QFont small;         // one point smaller than default when default is above 8 points
  QFont emphasis;      // bold default
  QFont mono;
};

// The first of `preferred` that is installed, compared without regard to case;
// empty when none is.
QString first_installed_family(const QStringList& installed, const QStringList& preferred);

// Chooses the families (Windows UI families on Windows; elsewhere a Japanese
// CJK family for Japanese texts and for the log), applies the default font to the application
// and returns copies that later font changes do not alter.
FontSet configure_fonts(Language language);

}  // namespace vistrel::gui
