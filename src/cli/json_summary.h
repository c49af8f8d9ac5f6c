// The machine-readable summary of a run printed by --json.
#pragma once

#include <nlohmann/json.hpp>

#include "core/pipeline/run.h"

namespace vistrel::cli {

nlohmann::json metadata_json(const InputMetadata& record);
nlohmann::json run_summary_json(const RunSummary& summary);

}  // namespace vistrel::cli
