// The toolkit's own texts (standard dialog buttons, the file dialogs), dates
// and sizes in the interface language.
#pragma once

#include "core/text/language.h"

namespace vistrel::gui {

// Installs Qt's translation for `language` when one is available; English
// needs none. A missing translation leaves the toolkit's English texts. The
// default locale, which writes dates and sizes, follows the language.
void install_toolkit_translation(Language language);

}  // namespace vistrel::gui
