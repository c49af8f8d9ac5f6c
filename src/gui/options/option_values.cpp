/*
 * Turns loaded settings into the observables the controls share, and reads them back into plain
 * settings. Empty automatic choices get their label first, so the observables start with the text
 * to be shown. Both directions expand the core's option table, so a new row there needs no edit
 * here.
 */
#include "gui/options/option_values.h"

#include <variant>

#include "core/settings/config_readers.h"

namespace vistrel::gui {
namespace {

// An automatic choice left empty is shown by its label, as a loaded "auto" is.
OptionSettings shown_values(OptionSettings values, Language language) {
  for (const OptionRow& row : option_rows()) {
    if (!std::holds_alternative<AutoChoiceRule>(row.rule)) continue;
    // An automatic-choice row must point at a string member; std::get throws
    // std::bad_variant_access for another type.
    std::string& text = values.*std::get<std::string OptionSettings::*>(row.member);
    if (text.empty()) text = _settings_auto_label(language);
  }
  return values;
}

}  // namespace

OptionValues::OptionValues(const OptionSettings& loaded, Language language)
    : OptionValues(shown_values(loaded, language), Shown{}) {}

OptionValues::OptionValues(const OptionSettings& shown, Shown)
    :
#define VISTREL_OPTION_INIT(field, type, default_value, section, key, rule, cli) field(shown.field),
      VISTREL_OPTIONS(VISTREL_OPTION_INIT)
#undef VISTREL_OPTION_INIT
      site_preset_display(std::string{}) {
}

// A label filled in at loading comes back as that label, not as an empty string.
OptionSettings OptionValues::option_settings() const {
  OptionSettings values;
#define VISTREL_OPTION_READ(field, type, default_value, section, key, rule, cli) values.field = field.get();
  VISTREL_OPTIONS(VISTREL_OPTION_READ)
#undef VISTREL_OPTION_READ
  return values;
}

}  // namespace vistrel::gui
