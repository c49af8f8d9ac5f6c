// The outcome of one update check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vistrel::update {

// In the order a check can reach them.
enum class CheckStatus {
  disabled,
  missing_token,
  recently_checked,
  fetch_failed,
  invalid_payload,
  snoozed,
  update_available,
  up_to_date,
};

std::string_view status_name(CheckStatus status);

struct CheckResult {
  CheckStatus status = CheckStatus::disabled;
  bool has_update = false;
  bool should_show = false;
  bool checked = false;                  // a non-empty reply document arrived
  std::optional<std::string> error;      // fetch_failed and invalid_payload only
  // Filled with update_available only.
  std::string version;                   // latest_version exactly as sent
  std::string release_date;
  std::string download_url;
  std::string release_notes;
  std::uint64_t size = 0;
  std::string sha256;
};

}  // namespace vistrel::update
