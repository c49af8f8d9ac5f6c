// The daily check and the download request against a local fake service:
// every status, the 24-hour and postponement rules, the settings section, the
// failure texts, and a TLS server whose authority is not trusted.
#include <gtest/gtest.h>

#include <chrono>

#include "core/settings/config_readers.h"
#include "core/update/download_cache.h"
#include "core/update/update_checker.h"
#include "core/update/update_error.h"
#include "support/env_guard.h"
#include "support/fake_update_service.h"
#include "support/temp_dir.h"
#include "support/update_fixtures.h"

namespace vistrel::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeUpdateService;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Sent to the fake service as the credential and later searched for in the settings file, so it
// has to be text that would not turn up there by chance.
constexpr const char* TOKEN = "test-token-7f3a";

// GoogleTest builds this fixture anew for each test, so the folder, the service and the clock
// start fresh every time. The settings path is made from dir, so dir must stay declared before it.
struct UpdateCheck : ::testing::Test {
  TempDir dir;
  FakeUpdateService service;
  // The checker reads the time through params(), so this fixed value decides every stamp and age
  // expected below. It is local time without a zone, like the text in the settings file.
  TimePoint now = *parse_local_iso("2026-12-15T12:00:00");
  fs::path settings = dir / "settings.ini";

  // Gives a new set on each call, so a test can change one field and move the set into its checker
  // without affecting the next one.
  UpdateCheckerParams params() {
    UpdateCheckerParams p;
    p.check_url = service.latest_url();
    p.update_url = service.update_url();
    p.settings_file = settings;
    p.update_token = TOKEN;
    // Captures the fixture and not a copy of the time, so moving now also moves the clock of a
    // checker that already exists. The postponement test depends on this.
    p.now = [this] { return now; };
    p.platform = std::make_shared<testing::RecordingPlatform>(dir / "os");
    return p;
  }
  // The caller supplies the document because the returned pointer refers to a section held in it.
  // The result is null when the file has no Updates section.
  const IniSection* updates_section(IniDocument& doc) {
    doc = _read_settings_config(settings);
    return doc.section("Updates");
  }
  std::string stored(const char* key) {
    IniDocument doc;
    const IniSection* section = updates_section(doc);
    const std::string* value = section ? section->get(key) : nullptr;
    return value ? *value : "<none>";
  }
  // Nothing but the settings file (and the fake OS's folders) may appear.
  void expect_only_settings_written() {
    // Looks at the top level only, so what the fake platform writes inside os is not examined, but
    // a temporary or backup file left beside the settings would fail the test.
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_TRUE(entry.path() == settings || entry.path() == dir / "os") << entry.path();
  }
};

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(UpdateCheck, EachReplyEndsInItsStatus) {
  const std::string NOT_A_VERSION = "latest_version is not a version number (digits and dots, at most 32 characters)";
  struct Case {
    int http_status;
    std::string body;
    CheckStatus status;
    // Without a value, the result must carry no error text at all, which is what an empty object
    // and a null reply expect.
    std::optional<std::string> error;  // "*": any text
    // False for the HTTP error, the text that is not JSON, the empty object and null. It is true
    // once the reply held something to examine, even if that proves unusable: the array ["1.51"]
    // expects fetch_failed with checked set.
    bool checked;
  };
  // A field of the wrong type spoils the whole reply: 1.51 is newer than the running 1.50, yet
  // with a size of "many" it ends in fetch_failed and is not offered. The zeros mark the length
  // limit from both sides: "0." plus 30 of them is 32 characters and accepted, plus 31 is 33 and
  // refused.
  const Case cases[] = {
      {503, "busy", CheckStatus::fetch_failed, "HTTP 503", false},
      {200, "<html>not json</html>", CheckStatus::fetch_failed, "*", false},
      {200, "{}", CheckStatus::fetch_failed, std::nullopt, false},
      {200, "null", CheckStatus::fetch_failed, std::nullopt, false},
      {200, R"({"release_date": "2026-06-20"})", CheckStatus::invalid_payload, "latest_version not found", true},
      {200, R"({"latest_version": ""})", CheckStatus::invalid_payload, "latest_version not found", true},
      {200, R"({"latest_version": "1.50"})", CheckStatus::up_to_date, std::nullopt, true},
      {200, R"({"latest_version": "1.5"})", CheckStatus::up_to_date, std::nullopt, true},
      // Only digits and dots, at most 32 characters, make a version: anything
      // else is a malformed reply, however it would compare.
      {200, R"({"latest_version": "1.5a"})", CheckStatus::invalid_payload, NOT_A_VERSION, true},
      {200, R"({"latest_version": "1.52 beta"})", CheckStatus::invalid_payload, NOT_A_VERSION, true},
      {200, R"({"latest_version": ")" + repeated("1.", 151) + R"("})", CheckStatus::invalid_payload, NOT_A_VERSION,
       true},
      {200, R"({"latest_version": "1.)" + std::string(100'000, '9') + R"("})", CheckStatus::invalid_payload,
       NOT_A_VERSION, true},
      {200, R"({"latest_version": "0.)" + std::string(30, '0') + R"("})", CheckStatus::up_to_date, std::nullopt,
       true},  // 32 characters, the longest taken
      {200, R"({"latest_version": "0.)" + std::string(31, '0') + R"("})", CheckStatus::invalid_payload,
       NOT_A_VERSION, true},
      {200, R"({"latest_version": "1.51", "size": "many"})", CheckStatus::fetch_failed, "*", true},
      {200, R"({"latest_version": {"v": 1}})", CheckStatus::fetch_failed, "*", true},
      {200, R"(["1.51"])", CheckStatus::fetch_failed, "*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The clock stands still, so the LastCheck left by the previous case would be zero hours old
    // and this check would end as recently_checked without a request.
    fs::remove(settings);
    service.latest_status = c.http_status;
    service.latest_body = c.body;
    UpdateChecker checker(params());
    const CheckResult result = checker.check_for_updates();
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.checked, c.checked);
    EXPECT_FALSE(result.has_update);
    if (!c.error) EXPECT_FALSE(result.error);
    else if (*c.error == "*") EXPECT_TRUE(result.error && !result.error->empty());
    else EXPECT_EQ(result.error, c.error);
    // Every attempt that reached the service is stamped, failed or not.
    EXPECT_EQ(stored("LastCheck"), "2026-12-15T12:00:00");
    expect_only_settings_written();
  }
}

TEST_F(UpdateCheck, NewerVersionIsOfferedWithEveryField) {
  // Size and checksum sit in the nested file object here. The version keeps its leading v and the
  // checksum its capitals, so both are handed on as sent.
  service.latest_body = R"({"latest_version": "v1.51", "release_date": "2026-06-20", "download_url": "https://e.org/d",
                            "notes": "", "release_notes": "ignored", "file": {"size": 1234, "sha256": "ABCD"}})";
  UpdateChecker checker(params());
  const CheckResult result = checker.check_for_updates();
  EXPECT_EQ(result.status, CheckStatus::update_available);
  EXPECT_TRUE(result.has_update && result.should_show && result.checked);
  EXPECT_EQ(result.version, "v1.51");
  EXPECT_EQ(result.release_date, "2026-06-20");
  EXPECT_EQ(result.download_url, "https://e.org/d");
  EXPECT_EQ(result.release_notes, "");  // present though empty: release_notes is not used
  EXPECT_EQ(result.size, 1234u);
  EXPECT_EQ(result.sha256, "ABCD");
  const auto requests = service.requests();
  // Stops the test when the count differs, since requests[0] below would read past an empty list.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].user_agent, "Vistrel/1.50");
  EXPECT_EQ(requests[0].token, "");  // the version query never carries the token
}

TEST_F(UpdateCheck, ASilentServerEndsTheCheckAfterTheTimeout) {
  // The reply comes after 1200 ms but reading gives up after 200 ms. The limit of 1100 ms lies
  // below the delay, so a check that waited for the reply would fail, while a slow machine still
  // has 900 ms to spare.
  service.latest_delay = 1200ms;
  auto p = params();
  p.transport.read_timeout = 200ms;
  UpdateChecker checker(std::move(p));
  const auto start = std::chrono::steady_clock::now();
  const CheckResult result = checker.check_for_updates();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1100ms);
  EXPECT_EQ(result.status, CheckStatus::fetch_failed);
  ASSERT_TRUE(result.error);
  EXPECT_NE(result.error->find("timed out"), std::string::npos) << *result.error;
  // A timeout is stamped too, so a silent service is not asked again at every start within the 24
  // hours.
  EXPECT_EQ(stored("LastCheck"), "2026-12-15T12:00:00");
}

TEST_F(UpdateCheck, NoRequestWithoutTokenOrAddressOrWhenSwitchedOff) {
  testing::EnvGuard env;
  // Removes the variable, otherwise a token set on the machine that runs the tests would be found
  // and the first block would not see missing_token.
  env.set("VISTREL_UPDATE_TOKEN", std::nullopt);
  {
    auto p = params();
    p.update_token.reset();  // from the environment, which has none
    EXPECT_EQ(UpdateChecker(std::move(p)).check_for_updates().status, CheckStatus::missing_token);
    EXPECT_FALSE(fs::exists(settings));  // LastCheck is not written
  }
  {
    auto p = params();
    p.check_url.clear();  // a build without a service address
    EXPECT_EQ(UpdateChecker(std::move(p)).check_for_updates().status, CheckStatus::disabled);
    EXPECT_FALSE(fs::exists(settings));
  }
  // The key is written in small letters here and as CheckEnabled below, and "Off" has a capital:
  // neither the key nor the value depends on case.
  for (const char* off : {"false", "0", "Off", "no"}) {
    write_file(settings, std::string("[Updates]\ncheckenabled = ") + off + "\n");
    EXPECT_EQ(UpdateChecker(params()).check_for_updates().status, CheckStatus::disabled) << off;
  }
  write_file(settings, "[Updates]\nCheckEnabled = maybe\n");  // not a boolean: on
  // The body was not set in this test, so the fake service's own default reply has to offer a
  // version newer than 1.50. Several tests below rely on that as well.
  EXPECT_EQ(UpdateChecker(params()).check_for_updates().status, CheckStatus::update_available);
  // Counts over the whole test: the missing token, the empty address and the four switched-off
  // values sent nothing, so the single request belongs to the "maybe" case.
  EXPECT_EQ(service.count("/api/vistrel/latest"), 1u);
}

TEST_F(UpdateCheck, TokenComesFromTheEnvironmentTrimmed) {
  testing::EnvGuard env;
  // The spaces and the line break must be cut off before the value goes into a request header.
  env.set("VISTREL_UPDATE_TOKEN", "  env-token \n");
  auto p = params();
  p.update_token.reset();
  UpdateChecker checker(std::move(p));
  EXPECT_EQ(checker.check_for_updates().status, CheckStatus::update_available);
  // The version query carries no token, so this download request has to come last for back() to
  // show the one that does.
  EXPECT_EQ(checker._request_update_info()["ok"], true);
  EXPECT_EQ(service.requests().back().token, "env-token");
  EXPECT_EQ(read_file(settings).find("env-token"), std::string::npos);
}

TEST_F(UpdateCheck, ChecksOnlyOnceEvery24Hours) {
  write_file(settings, "[Updates]\nLastCheck = 2026-12-14T13:00:00\n");  // 23 hours ago
  EXPECT_EQ(UpdateChecker(params()).check_for_updates().status, CheckStatus::recently_checked);
  EXPECT_EQ(service.count("/api/vistrel/latest"), 0u);
  // ... unless asked to check regardless, as vistrel-cli --check-update does.
  EXPECT_EQ(UpdateChecker(params()).check_for_updates(true).status, CheckStatus::update_available);

  // Exactly 24 hours counts as due, so the limit itself is not "recent". Writing the file again
  // also replaces the stamp that the forced check above has just left.
  write_file(settings, "[Updates]\nLastCheck = 2026-12-14T12:00:00\n");  // 24 hours ago
  EXPECT_EQ(UpdateChecker(params()).check_for_updates().status, CheckStatus::update_available);
  // If the future date were honoured, a clock once set wrong would stop the checks until June
  // 2027.
  for (const char* odd : {"garbage", "2027-06-01T00:00:00"}) {  // unreadable, or in the future
    write_file(settings, std::string("[Updates]\nLastCheck = ") + odd + "\n");
    EXPECT_EQ(UpdateChecker(params()).check_for_updates().status, CheckStatus::update_available) << odd;
  }
}

TEST_F(UpdateCheck, PostponedVersionWaits21DaysButANewerOneShowsAtOnce) {
  // Builds the checker first, moves the clock back only while the postponement is saved, then
  // restores it. The checker sees the earlier time because params() reads now at each call.
  auto snoozed_days_ago = [&](int days) {
    UpdateChecker checker(params());
    const TimePoint saved_now = now;
    now -= std::chrono::hours(24 * days);
    checker.mark_snoozed("1.51");
    now = saved_now;
  };
  snoozed_days_ago(10);
  EXPECT_EQ(stored("DismissedVersion"), "1.51");
  // Ten days before 15 December is the 5th, and 21 days after that is the 26th.
  EXPECT_EQ(stored("SnoozedUntil"), "2026-12-26T12:00:00");
  // Forcing the check lifts the 24-hour rule but not the postponement. The later checks need it as
  // well, because this one leaves a fresh LastCheck.
  EXPECT_EQ(UpdateChecker(params()).check_for_updates(true).status, CheckStatus::snoozed);

  // Postponed on 23 November, so the wait ended on 14 December, one day before the test's clock.
  snoozed_days_ago(22);
  EXPECT_EQ(UpdateChecker(params()).check_for_updates(true).status, CheckStatus::update_available);

  snoozed_days_ago(10);
  // The postponement holds for 1.51 alone. It is still running here, so only the higher number can
  // bring the offer back.
  service.latest_body = R"({"latest_version": "1.52"})";
  EXPECT_EQ(UpdateChecker(params()).check_for_updates(true).status, CheckStatus::update_available);
  EXPECT_EQ(stored("DismissedVersion"), "");  // the postponement is forgotten
  EXPECT_EQ(stored("SnoozedUntil"), "");
}

TEST_F(UpdateCheck, SavingKeepsEverythingElseInTheFile) {
  write_file(settings, "[General]\nlanguage = ja\noutputfolder = /x\n\n[Updates]\ncheckenabled = yes\nother = 1\n");
  // The result is not looked at: the check is run for the stamp it writes into the existing file.
  UpdateChecker(params()).check_for_updates();
  const IniDocument doc = _read_settings_config(settings);
  ASSERT_TRUE(doc.section("General"));
  EXPECT_EQ(*doc.section("General")->get("language"), "ja");
  EXPECT_EQ(*doc.section("Updates")->get("checkenabled"), "yes");
  EXPECT_EQ(*doc.section("Updates")->get("other"), "1");
  // Asked for in small letters, while other tests ask for LastCheck: looking up a key ignores
  // case.
  EXPECT_EQ(*doc.section("Updates")->get("lastcheck"), "2026-12-15T12:00:00");
  EXPECT_EQ(read_file(settings).find(TOKEN), std::string::npos);
}

TEST_F(UpdateCheck, DownloadRequestFailuresHaveTheirTexts) {
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  const std::string failed = "アップデート情報の取得に失敗しました。";
  // The second line of the message comes from error or message, and is unknown_error when the
  // reply has neither. An HTTP failure quotes the body, cut from 400 characters to 300 so that a
  // long error page cannot fill the dialog.
  const Case cases[] = {
      {200, R"({"ok": false, "error": "token_revoked"})", failed + "\ntoken_revoked"},
      {200, R"({"ok": false, "message": "try later"})", failed + "\ntry later"},
      {200, R"({"ok": false})", failed + "\nunknown_error"},
      {200, R"({"ok": true, "download": {"size": 5}})", "ダウンロードURLを取得できませんでした。"},
      {200, R"({"ok": true})", "ダウンロードURLを取得できませんでした。"},
      {200, "not json", "アップデート情報の形式が正しくありません。"},
      {503, std::string(400, 'e'), failed + "\nHTTP 503: " + std::string(300, 'e')},
  };
  // One checker serves all the cases, so a failed request must leave nothing behind that changes
  // the next.
  UpdateChecker checker(params());
  for (const Case& c : cases) {
    service.update_status = c.status;
    service.update_body = c.body;
    try {
      checker._request_update_info();
      ADD_FAILURE() << "no failure for " << c.body;
    } catch (const UpdateError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  const auto last = service.requests().back();
  EXPECT_EQ(last.method, "POST");
  EXPECT_EQ(last.token, TOKEN);
  // Compares parsed JSON, so spacing does not matter, but any further field in the body would
  // fail.
  EXPECT_EQ(nlohmann::json::parse(last.body), (nlohmann::json{{"current_version", "1.50"}}));

  auto p = params();
  // Set but empty, unlike the reset token of the environment tests. The request ends with the text
  // for a build that cannot update itself.
  p.update_token = "";
  try {
    UpdateChecker(std::move(p))._request_update_info();
    ADD_FAILURE();
  } catch (const UpdateError& error) {
    EXPECT_STREQ(error.what(), "このビルドでは自動アップデートを利用できません。");
  }
}

// The download request carries the token in a header; a redirect would hand
// it to whatever address the redirect names, so none is followed.
TEST_F(UpdateCheck, TheTokenNeverFollowsARedirect) {
  // A second service that records its own requests, so a followed redirect would show up in its
  // list.
  FakeUpdateService elsewhere;
  service.update_redirect = elsewhere.update_url();
  UpdateChecker checker(params());
  try {
    checker._request_update_info();
    ADD_FAILURE() << "a redirect was taken for an answer";
  } catch (const UpdateError& error) {
    // Checks only the beginning, since the body of the 307 reply may follow the status.
    EXPECT_EQ(std::string(error.what()).rfind("アップデート情報の取得に失敗しました。\nHTTP 307", 0), 0u) << error.what();
  }
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(UpdateCheck, OnlyHttpsOrLoopbackAddressesAreRequested) {
  EXPECT_TRUE(is_allowed_update_address("https://updates.example.org/api"));
  EXPECT_TRUE(is_allowed_update_address("http://127.0.0.1:8080/x"));
  EXPECT_TRUE(is_allowed_update_address("http://[::1]:8080/x"));
  EXPECT_FALSE(is_allowed_update_address("http://updates.example.org/api"));
  // This host and the next merely begin with a loopback name, so the whole host must be compared
  // and not its start.
  EXPECT_FALSE(is_allowed_update_address("http://localhost.example.org/x"));
  EXPECT_FALSE(is_allowed_update_address("http://127.0.0.1.example.org/x"));
  EXPECT_FALSE(is_allowed_update_address("ftp://127.0.0.1/x"));
  EXPECT_FALSE(is_allowed_update_address("file:///etc/passwd"));
  auto p = params();
  // A refused address counts as a failed fetch, whereas an empty one means the check is disabled.
  p.check_url = "http://example.invalid/api/vistrel/latest";
  const CheckResult result = UpdateChecker(std::move(p)).check_for_updates();
  EXPECT_EQ(result.status, CheckStatus::fetch_failed);
}

}  // namespace
}  // namespace vistrel::update
