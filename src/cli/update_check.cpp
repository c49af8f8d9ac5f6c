/*
 * Runs one update check and reports it as a JSON record or as short text lines. The result goes to
 * `out` and an error text to `err` in both forms, so the record on `out` stays parseable.
 */
#include "cli/update_check.h"

#include <ostream>

#include "cli/json_summary.h"
#include "core/update/server_text.h"

namespace vistrel::cli {

// Unlike the run summary, keys that do not apply are left out instead of set to null: `error`
// appears only with an error text, the release fields only for update_available.
nlohmann::json check_result_json(const update::CheckResult& result) {
  nlohmann::json record = {{"status", update::status_name(result.status)},
                           {"has_update", result.has_update},
                           {"should_show", result.should_show},
                           {"checked", result.checked}};
  if (result.error) record["error"] = *result.error;
  if (result.status == update::CheckStatus::update_available) {
    record["version"] = result.version;
    record["release_date"] = result.release_date;
    record["download_url"] = result.download_url;
    record["release_notes"] = result.release_notes;
    record["size"] = result.size;
    record["sha256"] = result.sha256;
  }
  return record;
}

// Takes over `params`, which are moved into the checker.
int run_update_check(update::UpdateCheckerParams params, bool json, std::ostream& out, std::ostream& err) {
  update::UpdateChecker checker(std::move(params));
  const update::CheckResult result = checker.check_for_updates(true);
  if (json) {
    out << json_output_text(check_result_json(result));
  } else {
    // The service's texts reach a terminal here: never its control characters.
    using update::printable_line;
    out << update::status_name(result.status) << "\n";
    if (result.status == update::CheckStatus::update_available) {
      out << "version: " << printable_line(result.version) << "\n";
      if (!result.release_date.empty()) out << "release date: " << printable_line(result.release_date) << "\n";
      // The text form stops at the download page; notes, size and checksum are in the JSON record
      // only.
      if (!result.download_url.empty()) out << "download page: " << printable_line(result.download_url) << "\n";
    }
  }
  if (result.error) err << "vistrel-cli: " << update::printable_line(*result.error) << "\n";
  // The status alone decides: an error text with another status is printed, yet the exit status
  // stays 0.
  const bool failed =
      result.status == update::CheckStatus::fetch_failed || result.status == update::CheckStatus::invalid_payload;
  return failed ? 1 : 0;
}

}  // namespace vistrel::cli
