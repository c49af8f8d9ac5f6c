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
