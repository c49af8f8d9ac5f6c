// The update component: the daily check against the update service, the
// postponement of a version, and the automatic update (download into the
// verified cache, safe extraction, the applier).
//
// The service's access token comes only from VISTREL_UPDATE_TOKEN (or the
// constructor, for tests). It is sent in the download request's header and
// nowhere else: never logged, shown, written to settings.ini or put in a result.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/platform/app_identity.h"
#include "core/update/check_result.h"
#include "core/update/download.h"
#include "core/update/https_transport.h"
#include "core/update/update_constants.h"
#include "core/update/update_platform.h"

namespace vistrel::update {

using TimePoint = std::chrono::system_clock::time_point;

// What the component asks of the program that hosts it.
struct UpdateHost {
  // Whether a processing run is active; an update cannot be applied then.
  std::function<bool()> is_processing_running;
  // Closes the program after the delay, on its UI thread, once the applier
  // has started.
  std::function<void(std::chrono::milliseconds delay)> close_application_after;
};

struct UpdateCheckerParams {
  std::string current_version = std::string(APP_VERSION);
  std::string check_url = default_latest_url();  // empty: the check is off
  std::string update_url = default_update_url();
  std::filesystem::path settings_file;           // empty: settings.ini beside the executable
  bool update_check_enabled = true;
  std::optional<std::string> last_update_check;  // absent: LastCheck of the settings file
  std::optional<std::string> update_token;       // absent: VISTREL_UPDATE_TOKEN
  // Time-outs and deadline of the version query and the download request,
  // and the trusted authority tests name; the archive's own bounds are in
  // `download` (tests shorten both).
  TransportOptions transport;
  DownloadLimits download;
  // The Ed25519 public key in hexadecimal that the download reply must be
  // signed with; absent: the one built in (none by default: no signature is
  // asked for).
  std::optional<std::string> update_public_key;
  std::function<TimePoint()> now;                // absent: the system clock
  std::shared_ptr<UpdatePlatform> platform;      // absent: the real system
  UpdateHost host;
};

class UpdateChecker {
 public:
  explicit UpdateChecker(UpdateCheckerParams params = {});

  // Never throws: every fault becomes fetch_failed. `show_no_update` skips
  // the 24-hour rule; `update_check_enabled` given replaces the switch.
  CheckResult check_for_updates(bool show_no_update = false, std::optional<bool> update_check_enabled = std::nullopt);

  // Postpones `version` for `days` days and saves the section at once.
  void mark_snoozed(const std::string& version, int days = SNOOZE_DAYS);

  // A token is configured, the system can replace its installation and this
  // is the distributed executable.
  bool can_auto_update() const;

  // The whole automatic update on the calling (worker) thread: the download
  // request (whose version must be the one `update_info` offers and newer
  // than this one, and whose signature must verify when a key is set), the
  // cached and verified archive, extraction, the applier. On success the
  // host is asked to close the program a second later. Failures are
  // UpdateError with a text for the user.
  void run_auto_update(const CheckResult& update_info, const std::function<void(const std::string&)>& set_status,
                       const std::function<void(double)>& set_progress);
  // Asks a running automatic update, from any thread, to end at once: the
  // transfer stops (what arrived is kept for the next attempt) and nothing
  // after it runs; run_auto_update then fails with "アップデートを中止しました。".
  // For the window that waits for the update, when the user closes it.
  void cancel_auto_update();

  // The version query: the reply document, or the reason there is none.
  std::pair<std::optional<nlohmann::json>, std::optional<std::string>> _fetch_version_info();
  // The download request; throws UpdateError with the texts users see.
  nlohmann::json _request_update_info();
  bool _should_check_today() const;
  bool _is_update_check_enabled(bool allow_main_app = true) const;
  bool _should_notify_version(const std::string& version, TimePoint now);

  // The parts of the automatic update, each usable alone.
  std::filesystem::path update_cache_parent() const;
  std::filesystem::path _start_update_applier(const std::filesystem::path& payload_dir);

  const std::string& current_version() const { return current_version_; }
  const std::string& last_update_check() const { return last_update_check_; }
  const std::optional<std::string>& dismissed_version() const { return dismissed_version_; }
  const std::optional<TimePoint>& snoozed_until() const { return snoozed_until_; }
  const std::filesystem::path& settings_file() const { return settings_file_; }

 private:
  void load_section();
  void save_section() const;
  TimePoint now() const;
  std::string user_agent() const;
  void fail_unless_auto_update_possible() const;
  void fail_if_cancelled() const;
  void run_auto_update_steps(const CheckResult& update_info, const std::function<void(const std::string&)>& set_status,
                             const std::function<void(double)>& set_progress);

  std::string current_version_;
  std::string check_url_;
  std::string update_url_;
  std::string update_token_;
  TransportOptions transport_;
  DownloadLimits download_limits_;
  std::string update_public_key_;
  bool update_check_enabled_;
  std::string last_update_check_;
  std::filesystem::path settings_file_;
  std::optional<TimePoint> last_check_;
  std::optional<std::string> dismissed_version_;
  std::optional<TimePoint> snoozed_until_;
  std::function<TimePoint()> now_;
  std::shared_ptr<UpdatePlatform> platform_;
  UpdateHost host_;
  std::atomic<bool> cancel_requested_{false};
};

}  // namespace vistrel::update
