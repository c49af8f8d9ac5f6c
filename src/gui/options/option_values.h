// The observable value of every processing option, as the window's controls
// share them: one per row of the core's option table, plus the site list's
// shown label, which only the window has.
#pragma once

#include <string>

#include "core/settings/app_settings.h"
#include "core/text/language.h"
#include "gui/widgets/observable.h"

namespace vistrel::gui {

struct OptionValues {
#define VISTREL_OPTION_VALUE(field, type, default_value, section, key, rule, cli) Observable<type> field;
  VISTREL_OPTIONS(VISTREL_OPTION_VALUE)
#undef VISTREL_OPTION_VALUE
  Observable<std::string> site_preset_display;

  // Every value from the loaded settings; automatic choices shown by their label.
  OptionValues(const OptionSettings& loaded, Language language);

  // The values to save and to start a run with.
  OptionSettings option_settings() const;

 private:
  struct Shown {};
  OptionValues(const OptionSettings& shown, Shown);
};

}  // namespace vistrel::gui
