// A fake service, a fake Windows and a check result, for running the whole
// automatic update in a test folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/update/download.h"
#include "core/update/update_checker.h"
#include "core/update/update_error.h"
#include "support/fake_update_service.h"
#include "support/temp_dir.h"
#include "support/update_fixtures.h"

namespace vistrel::update {

struct AutoUpdateFixture : ::testing::Test {
  testing::TempDir dir;
  testing::FakeUpdateService service;
  std::shared_ptr<testing::RecordingPlatform> os = std::make_shared<testing::RecordingPlatform>(dir / "os");
  bool processing = false;
  std::vector<std::chrono::milliseconds> close_requests;
  std::vector<std::string> statuses;
  std::vector<double> progress;
  std::string offered_version = "1.51";  // the version the check offered

  AutoUpdateFixture() {
    testing::write_file(os->executable_path(), "old program");
    set_archive(testing::make_zip(dir / "built.zip", {{"Vistrel.exe", "new program"}, {"lib/core.dll", "code"}}));
  }
  void set_archive(const std::string& bytes) {
    service.archive = bytes;
    service.archive_sha256 = sha256_hex(bytes);
  }
  UpdateCheckerParams params() {
    UpdateCheckerParams p;
    p.check_url = service.latest_url();
    p.update_url = service.update_url();
    p.settings_file = dir / "settings.ini";
    p.update_token = "token";
    p.platform = os;
    p.host.is_processing_running = [this] { return processing; };
    p.host.close_application_after = [this](std::chrono::milliseconds delay) { close_requests.push_back(delay); };
    return p;
  }
  CheckResult offered() const {
    CheckResult info;
    info.status = CheckStatus::update_available;
    info.version = offered_version;
    return info;
  }
  std::filesystem::path cache_dir() const {
    return os->cache_app_dir() / "updates" / ("vistrel-1.51-" + service.archive_sha256.substr(0, 16));
  }
  // Runs the automatic update; answers the failure's text, or "" on success.
  std::string run(UpdateCheckerParams p) {
    statuses.clear();
    progress.clear();
    UpdateChecker checker(std::move(p));
    try {
      checker.run_auto_update(
          offered(), [this](const std::string& text) { statuses.push_back(text); },
          [this](double value) { progress.push_back(value); });
      return "";
    } catch (const UpdateError& error) {
      return error.what();
    }
  }
  std::string run() { return run(params()); }
  // Folders the update made in the temporary folder.
  std::vector<std::string> temp_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(os->temp_dir()))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // Nothing may appear in the test folder beyond the fake OS's folders and the fixtures.
  void expect_nothing_written_elsewhere() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "os" || name == "built.zip" || name == "settings.ini") << name;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir / "os" / "install"))
      EXPECT_EQ(entry.path().filename(), "Vistrel.exe");
  }
};

}  // namespace vistrel::update
