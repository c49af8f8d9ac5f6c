/*
 * Decides whether a newer version should be offered, and fetches the download details once one is
 * wanted. The constructor fills the check stamp, the dismissed version and the snooze time from
 * the updates section of the settings file. check_for_updates passes its gates in order, queries
 * the service, lets evaluate_version_document judge the reply with _should_notify_version as
 * callback, then saves that state. mark_snoozed changes the same state and saves it too.
 * _request_update_info is a separate request that carries the token and leaves the saved state
 * alone.
 */
#include "core/update/update_checker.h"

#include <cstdlib>

#include "core/platform/paths.h"
#include "core/settings/config_readers.h"
#include "core/settings/ini_document.h"
#include "core/settings/settings_file.h"
#include "core/text/strings.h"
#include "core/update/download_cache.h"
#include "core/update/update_error.h"
#include "core/update/update_signature.h"
#include "core/update/version_reply.h"
#include "core/update/version_rule.h"

namespace vistrel::update {
namespace {

constexpr const char* NOT_IN_THIS_BUILD = "このビルドでは自動アップデートを利用できません。";
constexpr const char* INFO_FAILED = "アップデート情報の取得に失敗しました。";
constexpr const char* INFO_MALFORMED = "アップデート情報の形式が正しくありません。";
constexpr const char* NO_DOWNLOAD_URL = "ダウンロードURLを取得できませんでした。";

// Keys inside the updates section. Values saved under one spelling are no longer found once the
// constant changes.
constexpr const char* KEY_LAST_CHECK = "LastCheck";
constexpr const char* KEY_DISMISSED = "DismissedVersion";
constexpr const char* KEY_SNOOZED_UNTIL = "SnoozedUntil";
constexpr const char* KEY_CHECK_ENABLED = "CheckEnabled";

std::string token_from_environment() {
  // getenv needs a terminated string, which a string_view does not promise, hence the copy. An
  // unset variable gives null and becomes an empty token.
  const char* value = std::getenv(std::string(UPDATE_TOKEN_ENV).c_str());
  return value ? std::string(value) : std::string();
}

// The first `count` characters of a reply body taken as UTF-8.
std::string first_characters(const std::string& text, std::size_t count) {
  // Steps over whole characters by their lead byte, so the cut never splits one. With "aあ" and a
  // count of 2, pos goes from 0 to 1, then by 3 to 4.
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    pos += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  }
  // A character cut short at the end of the text can push pos past the size, so it is clamped.
  return text.substr(0, std::min(pos, text.size()));
}

}  // namespace

UpdateChecker::UpdateChecker(UpdateCheckerParams params)
    : current_version_(strip_leading_v(params.current_version)),
      check_url_(std::move(params.check_url)),
      update_url_(std::move(params.update_url)),
      update_token_(std::string(trim(params.update_token ? *params.update_token : token_from_environment()))),
      transport_(std::move(params.transport)),
      download_limits_(params.download),
      update_public_key_(params.update_public_key ? *params.update_public_key
                                                  : std::string(built_in_update_public_key())),
      update_check_enabled_(params.update_check_enabled),
      settings_file_(std::move(params.settings_file)),
      now_(std::move(params.now)),
      platform_(params.platform ? std::move(params.platform) : system_update_platform()),
      host_(std::move(params.host)) {
  // Needs platform_, so it runs in the body after the members are set, and before load_section,
  // which reads the file at this path.
  if (settings_file_.empty()) settings_file_ = platform_->executable_path().parent_path() / SETTINGS_FILENAME;
  load_section();
  if (params.last_update_check) last_update_check_ = *params.last_update_check;
}

TimePoint UpdateChecker::now() const { return now_ ? now_() : std::chrono::system_clock::now(); }

std::string UpdateChecker::user_agent() const { return "Vistrel/" + current_version_; }

// A missing section or key reads as empty text, so a first start without saved values leaves no
// stamp, no dismissal and no snooze.
void UpdateChecker::load_section() {
  const IniDocument config = _read_settings_config(settings_file_);
  const IniSection* section = config.section(UPDATES_SECTION);
  auto text = [&](const char* key) -> std::string {
    const std::string* value = section ? section->get(key) : nullptr;
    return value ? std::string(trim(*value)) : std::string();
  };
  last_update_check_ = text(KEY_LAST_CHECK);
  // The stamp is held both as text and as a time; the time stays absent when the text does not
  // parse.
  last_check_ = parse_local_iso(last_update_check_);
  const std::string dismissed = text(KEY_DISMISSED);
  // save_section writes an empty value for "nothing dismissed", so empty text must turn back into
  // an absent version here.
  dismissed_version_ = dismissed.empty() ? std::nullopt : std::optional<std::string>(dismissed);
  snoozed_until_ = parse_local_iso(text(KEY_SNOOZED_UNTIL));
}

// The file is read afresh, so that what others wrote since start-up stays;
// only the three keys of this component change. A failed write is ignored.
void UpdateChecker::save_section() const {
  IniDocument config = _read_settings_config(settings_file_);
  IniSection& section = config.ensure_section(UPDATES_SECTION);
  // Without a parsed time the original text is written back, so a stamp that could not be read is
  // not erased by saving something else.
  section.set(KEY_LAST_CHECK, last_check_ ? local_iso_text(*last_check_) : last_update_check_);
  section.set(KEY_DISMISSED, dismissed_version_.value_or(""));
  section.set(KEY_SNOOZED_UNTIL, snoozed_until_ ? local_iso_text(*snoozed_until_) : std::string());
  write_settings_file(settings_file_, config.serialize());
}

bool UpdateChecker::_is_update_check_enabled(bool /*allow_main_app*/) const {
  // The window has no switch of its own to veto with; the file's decides.
  if (!update_check_enabled_) return false;
  // Read again at each call, so a switch changed in the file counts without a restart. A missing
  // key means enabled.
  const IniDocument config = _read_settings_config(settings_file_);
  return _config_bool(config.section(UPDATES_SECTION), KEY_CHECK_ENABLED, true);
}

// Measures elapsed time, not calendar days: after a check at 09:00, one at 08:00 the next day is
// 23 hours later and is refused. An absent or unreadable stamp allows the check.
bool UpdateChecker::_should_check_today() const {
  if (last_update_check_.empty()) return true;
  const auto last = parse_local_iso(last_update_check_);
  if (!last) return true;
  const auto elapsed = now() - *last;
  // A stamp in the future (a clock once set wrong) would otherwise hold
  // every check off until that day comes.
  if (elapsed < std::chrono::system_clock::duration::zero()) return true;
  return elapsed >= CHECK_INTERVAL;
}

// Changes state as well as answering: a version other than the dismissed one clears the dismissal
// and its snooze. If 1.2 was snoozed and 1.3 arrives, 1.3 is announced at once. The same version
// stays quiet only while its snooze lies in the future. The caller has to save afterwards.
bool UpdateChecker::_should_notify_version(const std::string& version, TimePoint now) {
  if (dismissed_version_ && *dismissed_version_ != version) {
    dismissed_version_.reset();
    snoozed_until_.reset();
    return true;
  }
  if (dismissed_version_ && snoozed_until_ && *snoozed_until_ > now) return false;
  return true;
}

void UpdateChecker::mark_snoozed(const std::string& version, int days) {
  dismissed_version_ = version;
  // Counted in blocks of 24 hours from now; the default of 21 days gives 504 hours.
  snoozed_until_ = now() + std::chrono::hours(24) * days;
  save_section();
}

bool UpdateChecker::can_auto_update() const {
  return !update_token_.empty() && platform_->auto_update_supported() && platform_->is_distributed_executable();
}

// Exactly one side of the pair matters to the caller: without a document the second part holds the
// reason. This request sends only the User-Agent, not the token.
std::pair<std::optional<nlohmann::json>, std::optional<std::string>> UpdateChecker::_fetch_version_info() {
  HttpReply reply;
  try {
    reply = send_request(HttpRequest{"GET", check_url_, {"User-Agent: " + user_agent()}, {}}, transport_);
  } catch (const TransportError& error) {
    return {std::nullopt, error.what()};
  }
  VersionReplyDocument decoded = decode_version_reply(reply.status, reply.body);
  return {std::move(decoded.document), std::move(decoded.error)};
}

CheckResult UpdateChecker::check_for_updates(bool show_no_update, std::optional<bool> update_check_enabled) {
  CheckResult result;
  // A value from the caller replaces both the constructor's switch and the one in the file.
  const bool enabled = update_check_enabled ? *update_check_enabled : _is_update_check_enabled(true);
  // A build without a service address has nothing to ask.
  if (!enabled || check_url_.empty()) {
    result.status = CheckStatus::disabled;
    return result;
  }
  if (update_token_.empty()) {
    result.status = CheckStatus::missing_token;
    return result;
  }
  // Comes after the switch and token gates, so show_no_update lifts the 24-hour wait but neither
  // of those.
  if (!show_no_update && !_should_check_today()) {
    result.status = CheckStatus::recently_checked;
    return result;
  }
  bool document_received = false;
  try {
    auto [document, error] = _fetch_version_info();
    // One instant serves as the new stamp and as the time the snooze is compared with. It is
    // recorded before the document is looked at, so a failed query also starts a new 24-hour wait.
    const TimePoint checked_at = now();
    last_check_ = checked_at;
    last_update_check_ = local_iso_text(checked_at);
    if (!document) {
      result.status = CheckStatus::fetch_failed;
      result.error = std::move(error);
      save_section();
      return result;
    }
    document_received = true;
    result = evaluate_version_document(*document, current_version_, [this, checked_at](const std::string& version) {
      return _should_notify_version(version, checked_at);
    });
    // Must follow the evaluation, because the callback may have cleared the dismissal.
    save_section();
    return result;
  } catch (const std::exception& fault) {
    CheckResult failed;
    failed.status = CheckStatus::fetch_failed;
    // Tells a fault after the document arrived from one before it.
    failed.checked = document_received;
    failed.error = fault.what();
    // A second fault while saving is dropped, so the caller still gets the first one.
    try {
      save_section();
    } catch (...) {
    }
    return failed;
  }
}

nlohmann::json UpdateChecker::_request_update_info() {
  if (update_token_.empty()) throw UpdateError(NOT_IN_THIS_BUILD);
  const nlohmann::json body = {{"current_version", current_version_}};
  HttpReply reply;
  try {
    // The token travels in a header and the request is marked as carrying a secret; the body holds
    // only the current version.
    reply = send_request(HttpRequest{"POST",
                                     update_url_,
                                     {"User-Agent: " + user_agent(), std::string(UPDATE_TOKEN_HEADER) + ": " + update_token_,
                                      "Content-Type: application/json"},
                                     body.dump(),
                                     /*carries_secret=*/true},
                         transport_);
  } catch (const TransportError& error) {
    throw UpdateError(std::string(INFO_FAILED) + "\n" + error.what());
  }
  if (reply.status != 200)
    throw UpdateError(std::string(INFO_FAILED) + "\nHTTP " + std::to_string(reply.status) + ": " +
                      first_characters(reply.body, 300));
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(reply.body);
  } catch (const nlohmann::json::exception&) {
    throw UpdateError(INFO_MALFORMED);
  }
  if (!document.is_object()) throw UpdateError(INFO_MALFORMED);
  const auto ok = document.find("ok");
  // Only a JSON boolean true passes; 1 or "true" counts as a refusal.
  if (ok == document.end() || !ok->is_boolean() || !ok->get<bool>()) {
    std::string reason = "unknown_error";
    // "error" is preferred to "message", and an empty or non-text value is passed over: {"ok":
    // false, "error": "", "message": "busy"} reports "busy".
    for (const char* key : {"error", "message"}) {
      const auto it = document.find(key);
      if (it != document.end() && it->is_string() && !it->get<std::string>().empty()) {
        reason = it->get<std::string>();
        break;
      }
    }
    throw UpdateError(std::string(INFO_FAILED) + "\n" + reason);
  }
  const auto download = document.find("download");
  if (download == document.end() || !download->is_object()) throw UpdateError(NO_DOWNLOAD_URL);
  const auto url = download->find("url");
  if (url == download->end() || !url->is_string() || url->get<std::string>().empty()) throw UpdateError(NO_DOWNLOAD_URL);
  // The whole reply is returned, with only a non-empty download.url established here; the caller
  // reads the other fields.
  return document;
}

}  // namespace vistrel::update
