/*
 * Gives each check outcome a fixed text spelled like its enumerator; the returned views point at
 * string literals, so they never dangle.
 */
#include "core/update/check_result.h"

namespace vistrel::update {

std::string_view status_name(CheckStatus status) {
  switch (status) {
    case CheckStatus::disabled: return "disabled";
    case CheckStatus::missing_token: return "missing_token";
    case CheckStatus::recently_checked: return "recently_checked";
    case CheckStatus::fetch_failed: return "fetch_failed";
    case CheckStatus::invalid_payload: return "invalid_payload";
    case CheckStatus::snoozed: return "snoozed";
    case CheckStatus::update_available: return "update_available";
    case CheckStatus::up_to_date: return "up_to_date";
  }
  // Reached only when the value matches no enumerator, for instance one cast from an integer.
  return "disabled";
}

}  // namespace vistrel::update
