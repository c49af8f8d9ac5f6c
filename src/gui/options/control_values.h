// Correcting an option value that its control cannot show: the corrected
// value is written back, so the control and the saved settings agree.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "gui/widgets/observable.h"

namespace vistrel::gui {

// The value when it is one of `valid_values`; otherwise `default_value`,
// which is written into the value.
std::string _ensure_string_choice(Observable<std::string>& value, std::span<const std::string> valid_values,
                                  const std::string& default_value);

// The value clamped to [minimum, maximum], written back when it differs.
int _ensure_int_range(Observable<int>& value, int minimum, int maximum, int default_value);

}  // namespace vistrel::gui
