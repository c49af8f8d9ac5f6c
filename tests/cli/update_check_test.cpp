// vistrel-cli --check-update: the status, the JSON record, and no token in either.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "cli/cli_options.h"
#include "cli/update_check.h"
#include "support/fake_update_service.h"
#include "support/temp_dir.h"
#include "support/update_fixtures.h"

namespace vistrel::cli {
namespace {

TEST(CliCheckUpdate, IsAnActionWithoutInputs) {
  const ParseOutcome parsed = parse_command_line({"--check-update", "--json"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_TRUE(parsed.options->check_update);
  EXPECT_TRUE(parsed.options->json);
  EXPECT_NE(usage_text().find("--check-update"), std::string::npos);
}

TEST(CliCheckUpdate, PrintsTheRecordButNeverTheToken) {
  testing::TempDir dir;
  testing::FakeUpdateService service;
  auto params = [&] {
    update::UpdateCheckerParams p;
    p.check_url = service.latest_url();
    p.settings_file = dir / "settings.ini";
    p.update_token = "very-secret-token";
    p.platform = std::make_shared<testing::RecordingPlatform>(dir / "os");
    return p;
  };
  std::ostringstream out, err;
  EXPECT_EQ(run_update_check(params(), true, out, err), 0);
  const auto record = nlohmann::json::parse(out.str());
  EXPECT_EQ(record["status"], "update_available");
  EXPECT_EQ(record["version"], "1.51");
  EXPECT_EQ(record["release_date"], "2026-06-20");
  EXPECT_EQ(out.str().find("very-secret-token"), std::string::npos);

  // The daily limit does not apply: the second check asks again.
  std::ostringstream plain, plain_err;
  service.latest_status = 503;
  EXPECT_EQ(run_update_check(params(), false, plain, plain_err), 1);
  EXPECT_EQ(plain.str(), "fetch_failed\n");
  EXPECT_EQ(plain_err.str(), "vistrel-cli: HTTP 503\n");
  EXPECT_EQ(service.count("/api/vistrel/latest"), 2u);
}

TEST(CliCheckUpdate, ServerTextReachesTheTerminalWithoutControlCharacters) {
  testing::TempDir dir;
  testing::FakeUpdateService service;
  // Escapes that retitle the terminal, clear it, colour it, and a carriage
  // return that would print over the line before.
  const std::string date = R"(2026-06-20\u001b]0;owned\u0007)";
  const std::string page = R"(https://e.org/\u001b[2J\rstatus: up_to_date)";
  service.latest_body = R"({"latest_version": "1.51", "release_date": ")" + date + R"(", "download_url": ")" + page +
                        R"(", "notes": "\u001b[31mred"})";
  update::UpdateCheckerParams p;
  p.check_url = service.latest_url();
  p.settings_file = dir / "settings.ini";
  p.update_token = "t";
  p.platform = std::make_shared<testing::RecordingPlatform>(dir / "os");

  std::ostringstream plain, err;
  EXPECT_EQ(run_update_check(p, false, plain, err), 0);
  for (char c : plain.str()) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << plain.str();
  EXPECT_EQ(plain.str(), "update_available\nversion: 1.51\nrelease date: 2026-06-20]0;owned\n"
                         "download page: https://e.org/[2J status: up_to_date\n");

  // --json keeps what was sent, escaped.
  std::ostringstream json, json_err;
  EXPECT_EQ(run_update_check(p, true, json, json_err), 0);
  EXPECT_EQ(json.str().find('\x1b'), std::string::npos);
  const auto record = nlohmann::json::parse(json.str());
  EXPECT_EQ(record["release_date"], "2026-06-20\x1b]0;owned\x07");
  EXPECT_EQ(record["release_notes"], "\x1b[31mred");
}

// A page that is not UTF-8 where the JSON reply belongs (a captive portal
// in Latin-1, a reply in UTF-16): the check fails as any undecodable reply
// does, and what reaches the terminal or the JSON is valid UTF-8 in both
// modes instead of an abort.
TEST(CliCheckUpdate, RepliesThatAreNotUtf8FailTheCheckInBothModes) {
  using namespace std::string_literals;
  testing::TempDir dir;
  testing::FakeUpdateService service;
  struct Case {
    const char* name;
    std::string body;
  };
  // The decoder's message quotes the first byte it could not take.
  const Case cases[] = {
      {"a Latin-1 page", "\xC9" "chec de connexion"},
      {"UTF-16 with a byte-order mark", "\xFF\xFE{\0\"\0l\0\"\0:\0 \0\"\0\x31\0\"\0}\0"s},
  };
  auto valid_utf8 = [](const std::string& text) {
    try {
      (void)nlohmann::json(text).dump();
      return true;
    } catch (const nlohmann::json::exception&) {
      return false;
    }
  };
  for (const Case& c : cases) {
    service.latest_body = c.body;
    for (const bool json : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (json ? ", --json" : ""));
      update::UpdateCheckerParams p;
      p.check_url = service.latest_url();
      p.settings_file = dir / "settings.ini";
      p.update_token = "t";
      p.platform = std::make_shared<testing::RecordingPlatform>(dir / "os");
      std::ostringstream out, err;
      int status = -1;
      EXPECT_NO_THROW(status = run_update_check(p, json, out, err));
      EXPECT_EQ(status, 1);
      EXPECT_TRUE(valid_utf8(out.str()) && valid_utf8(err.str())) << out.str() << err.str();
      EXPECT_TRUE(err.str().starts_with("vistrel-cli: [json.exception.parse_error")) << err.str();
      if (json) {
        const auto record = nlohmann::json::parse(out.str(), nullptr, false);
        EXPECT_TRUE(record.is_object() && record["status"] == "fetch_failed" && record["checked"] == false)
            << out.str();
      } else {
        EXPECT_EQ(out.str(), "fetch_failed\n");
      }
    }
  }
}

TEST(CliCheckUpdate, BuildWithoutServiceAddressSaysDisabled) {
  // The test build has no service address: no request, nothing written.
  testing::TempDir dir;
  const std::string command = std::string(VISTREL_CLI_PATH) + " --check-update --json";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(nlohmann::json::parse(text)["status"], "disabled");
}

}  // namespace
}  // namespace vistrel::cli
