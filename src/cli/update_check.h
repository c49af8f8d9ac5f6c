// vistrel-cli --check-update: one check against the update service, as the
// window makes it at start, but whenever the last one was.
#pragma once

#include <filesystem>
#include <iosfwd>

#include <nlohmann/json.hpp>

#include "core/update/check_result.h"
#include "core/update/update_checker.h"

namespace vistrel::cli {

// The result record as --json prints it: the fields of the record that the
// status carries (the token is never part of it).
nlohmann::json check_result_json(const update::CheckResult& result);

// Runs the check with `params`, prints the status (and, with `json`, the
// record) on `out`, and answers the exit status: 1 when the check failed.
int run_update_check(update::UpdateCheckerParams params, bool json, std::ostream& out, std::ostream& err);

}  // namespace vistrel::cli
