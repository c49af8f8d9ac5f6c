/*
 * Has the core functions correct an option value and writes the result back only when it differs,
 * so a valid value causes no set.
 */
#include "gui/options/control_values.h"

#include <vector>

#include "core/sites/site_settings.h"

namespace vistrel::gui {

std::string _ensure_string_choice(Observable<std::string>& value, std::span<const std::string> valid_values,
                                  const std::string& default_value) {
  const std::vector<std::string_view> choices(valid_values.begin(), valid_values.end());
  const std::string chosen = vistrel::_ensure_string_choice(value.get(), choices, default_value);
  if (chosen != value.get()) value.set(chosen);
  return chosen;
}

int _ensure_int_range(Observable<int>& value, int minimum, int maximum, int default_value) {
  // The core function takes text, hence the conversion. With a range of 0 to 254, a value of 300
  // becomes 254.
  const int clamped = vistrel::_ensure_int_range(std::to_string(value.get()), minimum, maximum, default_value);
  if (clamped != value.get()) value.set(clamped);
  return clamped;
}

}  // namespace vistrel::gui
