// The one place where option values become the typed processing settings
// record: at Start in the window, and once per invocation of the command line.
#pragma once

#include "core/records/processing_settings.h"
#include "core/settings/option_table.h"
#include "core/text/language.h"

namespace vistrel {

// Every option resolved as the run will use it: formats and modes as enums,
// qualities clamped to the ranges the encoders accept, "Auto" (in either
// language) as an absent override, custom frame rates only when chosen.
// Inputs, the output folder and crops are the caller's to fill in.
ProcessingSettings resolve_processing_settings(const OptionSettings& options, Language language);

}  // namespace vistrel
