// Every operating-system service the core uses, for code that uses many of
// them (the update subsystem's seam, the programs' entry points). Each
// service has a header of its own, which other code includes instead.
#pragma once

#include "core/platform/files.h"
#include "core/platform/processes.h"
#include "core/platform/system_locale.h"
#include "core/platform/user_paths.h"
