// The machine-readable summary of a run printed by --json.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/pipeline/run.h"

namespace vistrel::cli {

nlohmann::json metadata_json(const InputMetadata& record);
nlohmann::json run_summary_json(const RunSummary& summary);

// A record as --json prints it, indented, with a line feed at the end. Texts
// from outside (file names, what a server said) may hold bytes that are not
// UTF-8, which JSON cannot carry: each such byte is written as U+FFFD.
std::string json_output_text(const nlohmann::json& record);

}  // namespace vistrel::cli
