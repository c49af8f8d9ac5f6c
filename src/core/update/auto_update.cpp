// The automatic update: request, download phase, extraction, applier.
#include <optional>

#include "core/platform/paths.h"
#include "core/update/applier_script.h"
#include "core/update/download.h"
#include "core/update/download_cache.h"
#include "core/update/update_archive.h"
#include "core/update/update_checker.h"
#include "core/update/update_error.h"
#include "core/update/update_signature.h"
#include "core/update/version_reply.h"
#include "core/update/version_rule.h"

namespace fs = std::filesystem;

namespace vistrel::update {
namespace {

constexpr const char* BUSY = "処理中はアップデートを適用できません。処理完了後に再度お試しください。";
constexpr const char* WINDOWS_ONLY = "自動アップデートはWindows版のみ対応しています。";
constexpr const char* DISTRIBUTED_ONLY = "自動アップデートは配布版EXEでのみ実行できます。";
constexpr const char* NO_CHECKSUM = "更新ファイルのSHA-256を取得できませんでした。自動アップデートを中止します。";
constexpr const char* NO_CURRENT_EXE = "現在の実行ファイルを特定できませんでした。";
constexpr const char* NO_POWERSHELL = "PowerShellが見つかりませんでした。";
constexpr const char* VERSION_MISMATCH = "更新ファイルのバージョンが一致しません。";
constexpr const char* VERSION_NOT_NEWER = "更新ファイルのバージョンが現在のバージョンより新しくありません。";
constexpr const char* SIGNATURE_MISSING = "更新ファイルの署名がありません。自動アップデートを中止します。";
constexpr const char* SIGNATURE_INVALID = "更新ファイルの署名を確認できませんでした。自動アップデートを中止します。";
// The applier waits up to 120 seconds for this process to exit, so the delay leaves time to show
// the last status without using up that wait.
constexpr std::chrono::milliseconds CLOSE_DELAY{1000};

// The download object's field, else the check result's value.
std::uint64_t expected_size_of(const nlohmann::json& download, const CheckResult& info) {
  const auto it = download.find("size");
  std::uint64_t size = 0;
  if (it != download.end()) {
    try {
      // A malformed size ends the update instead of falling back, so only an absent or zero size
      // takes the check result's value.
      size = size_field(*it, "size");
    } catch (const std::runtime_error&) {
      throw UpdateError("アップデート情報の形式が正しくありません。");
    }
  }
  return size > 0 ? size : info.size;
}

// A value that is missing, empty or not a string gives the fallback; a wrong type does not throw.
std::string text_or(const nlohmann::json& object, const char* key, const std::string& fallback) {
  const auto it = object.find(key);
  if (it != object.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
  return fallback;
}

// Both readable and neither newer than the other ("1.51" and "v1.51").
bool same_version(const std::string& a, const std::string& b) {
  // The readability tests come first: two unreadable texts count as different, even when they are
  // identical.
  return _version_parts(a) && _version_parts(b) && !_is_newer_version(a, b) && !_is_newer_version(b, a);
}

}  // namespace

fs::path UpdateChecker::update_cache_parent() const { return platform_->cache_app_dir() / UPDATE_CACHE_DIR_NAME; }

void UpdateChecker::fail_unless_auto_update_possible() const {
  if (!platform_->auto_update_supported()) throw UpdateError(WINDOWS_ONLY);
  if (!platform_->is_distributed_executable()) throw UpdateError(DISTRIBUTED_ONLY);
}

// Only sets the flag. The update stops at its next fail_if_cancelled, and the download gets a
// pointer to the same flag.
void UpdateChecker::cancel_auto_update() { cancel_requested_ = true; }

void UpdateChecker::fail_if_cancelled() const {
  if (cancel_requested_) throw UpdateError(UPDATE_CANCELLED);
}

void UpdateChecker::run_auto_update(const CheckResult& update_info,
                                    const std::function<void(const std::string&)>& set_status,
                                    const std::function<void(double)>& set_progress) {
  // Clears a cancellation left from an earlier run, which would otherwise stop this one at its
  // first check.
  cancel_requested_ = false;
  run_auto_update_steps(update_info, set_status, set_progress);
  // Reached only when the steps did not throw, so a failed or cancelled update leaves the program
  // open.
  if (host_.close_application_after) host_.close_application_after(CLOSE_DELAY);
}

void UpdateChecker::run_auto_update_steps(const CheckResult& update_info,
                                          const std::function<void(const std::string&)>& set_status,
                                          const std::function<void(double)>& set_progress) {
  auto status = [&](const std::string& text) {
    if (set_status) set_status(text);
  };
  auto progress = [&](double value) {
    if (set_progress) set_progress(value);
  };

  bool busy = false;
  try {
    busy = host_.is_processing_running && host_.is_processing_running();
  } catch (...) {
    // A host that cannot answer does not stop the update.
  }
  // Stands outside the try block, whose catch would swallow this error as well.
  if (busy) throw UpdateError(BUSY);
  fail_unless_auto_update_possible();

  status("アップデート情報を取得しています...");
  progress(0.05);
  const nlohmann::json reply = _request_update_info();
  // A cancellation made during the request takes effect here, before anything is written to the
  // cache.
  fail_if_cancelled();
  const nlohmann::json& download = reply.at("download");
  const std::string url = download.at("url").get<std::string>();

  // For size, checksum and version the fresh reply wins, and the earlier check result fills the
  // gaps.
  const std::uint64_t expected_size = expected_size_of(download, update_info);
  const std::string expected_sha256 = text_or(download, "sha256", update_info.sha256);
  if (expected_sha256.empty()) throw UpdateError(NO_CHECKSUM);
  const std::string version = text_or(reply, "latest_version", update_info.version.empty() ? "unknown" : update_info.version);
  // The version names the cache folder: one of any length or form would
  // make a name the file system refuses.
  if (!is_version_text(version)) throw UpdateError("アップデート情報の形式が正しくありません。");
  // The download must be the version the user was offered, and newer than
  // this one: a service that answers with an older archive (and its own
  // checksum) would otherwise roll the installation back.
  if (!same_version(version, update_info.version))
    throw UpdateError(std::string(VERSION_MISMATCH) + "\nexpected=" + update_info.version + ", actual=" + version);
  // Matching the offered version is not enough: the offer itself must be newer than the running
  // program, so equal versions stop here.
  if (!_is_newer_version(version, current_version_))
    throw UpdateError(std::string(VERSION_NOT_NEWER) + "\ncurrent=" + current_version_ + ", actual=" + version);
  bool size_is_signed = false;
  if (!update_public_key_.empty()) {
    // The message is built from the same version, size and checksum that are used below, so the
    // signature is checked against the values the download must meet. Without a public key this
    // step is skipped and size_is_signed stays false.
    const std::string message = signed_update_message(version, expected_size, expected_sha256);
    switch (check_update_signature(update_public_key_, text_or(download, "signature", ""), message)) {
      case SignatureCheck::valid:
        size_is_signed = true;
        break;
      case SignatureCheck::missing:
        throw UpdateError(SIGNATURE_MISSING);
      case SignatureCheck::invalid:
        throw UpdateError(SIGNATURE_INVALID);
    }
  }

  const fs::path cache_dir = _get_update_cache_dir(update_cache_parent(), version, expected_sha256);
  _make_update_cache_dir(cache_dir);
  _cleanup_old_update_caches(cache_dir);
  // From here on both ways out must release the lock: the catch block on failure, and the call
  // after it on success.
  platform::FileLock lock = _acquire_download_lock(cache_dir, platform_->process_id());

  bool applier_started = false;
  // Declared outside the try block so that the catch block can remove the folder. It stays empty
  // until extraction begins.
  fs::path extraction_root;
  try {
    const fs::path archive = cache_dir / "update.zip";
    _refuse_foreign_cache_file(archive);
    std::error_code ec;
    if (fs::exists(archive, ec)) {
      status("既存の更新ファイルを検証しています...");
      // A cached archive that fails the check is deleted rather than reported, and the existence
      // test below then leads to a new download.
      try {
        _verify_download(archive, expected_size, expected_sha256);
        progress(0.78);
      } catch (const UpdateError&) {
        _remove_file_quietly(archive);
      }
    }
    if (!fs::exists(archive, ec)) {
      status("更新ファイルをダウンロードしています...");
      const DownloadContext context{user_agent(),
                                    [this](const fs::path& folder) { return platform_->free_bytes(folder); },
                                    download_limits_,
                                    transport_.trusted_ca_file,
                                    size_is_signed,
                                    &cancel_requested_};
      // Maps the download's 0 to 1 onto 0.1 to 0.75 of the whole bar: half the file shows as
      // 0.425.
      _download_file(url, archive, expected_size, [&](double f) { progress(0.1 + 0.65 * f); }, status, context);
    }
    status("更新ファイルを検証しています...");
    progress(0.78);
    try {
      // Both the cached and the downloaded archive pass this check right before extraction. A
      // failing one is removed, so the next attempt does not find it in the cache.
      _verify_download(archive, expected_size, expected_sha256);
    } catch (const UpdateError&) {
      _remove_file_quietly(archive);
      throw;
    }

    extraction_root = make_temp_folder(platform_->temp_dir(), "vistrel_update_");
    const fs::path extract_dir = extraction_root / "extracted";
    status("更新ファイルを展開しています...");
    progress(0.88);
    // The space is checked against the unpacked size before extraction, so a full disk is reported
    // before files are written.
    _ensure_free_space(extract_dir, _get_zip_uncompressed_size(archive),
                       [this](const fs::path& folder) { return platform_->free_bytes(folder); });
    _safe_extract_zip(archive, extract_dir);
    const fs::path payload = _find_payload_root(extract_dir);
    // The last point where a cancellation counts; after it the applier is started and the program
    // is going to close.
    fail_if_cancelled();

    status("アップデートを適用します。アプリを終了します。");
    progress(1.0);
    _start_update_applier(payload);
    applier_started = true;
  } catch (...) {
    // The lock is released first, then the partly or fully extracted files go. The archive stays
    // in the cache for another attempt, unless its check failed.
    _release_download_lock(lock);
    _remove_dir_quietly(extraction_root);
    throw;
  }
  _release_download_lock(lock);
  // The applier reads the payload after the program has exited: the
  // extraction folder stays; the cached archive is no longer needed.
  if (applier_started) _remove_dir_quietly(cache_dir);
}

fs::path UpdateChecker::_start_update_applier(const fs::path& payload_dir) {
  // Repeated here so that the check also holds when this method is called without
  // run_auto_update_steps.
  fail_unless_auto_update_possible();
  const fs::path install_dir = platform_->executable_path().parent_path();
  std::error_code ec;
  // The script starts APP_EXE_NAME from this folder after copying, so a folder without that file
  // is refused as the target.
  if (install_dir.empty() || !fs::exists(install_dir / APP_EXE_NAME, ec)) throw UpdateError(NO_CURRENT_EXE);

  // The script and its log get a folder apart from the extracted payload, so a failure here can
  // remove it alone.
  const fs::path applier_dir = make_temp_folder(platform_->temp_dir(), "vistrel_apply_");
  try {
    const fs::path script = applier_dir / "apply_update.ps1";
    const fs::path log = applier_dir / "apply_update.log";
    write_applier_script(script);

    // By its full path: a search by name would look in the current folder first.
    const std::optional<fs::path> powershell = platform_->windows_powershell();
    if (!powershell) throw UpdateError(NO_POWERSHELL);

    // The id is this process's own: the script waits for it to exit before it replaces files in
    // install_dir.
    const ApplierParameters parameters = applier_parameters(platform_->process_id(), payload_dir, install_dir, log);
    std::string error;
    if (!platform_->start_detached(*powershell, applier_arguments(script, parameters), install_dir, &error))
      throw UpdateError(error);
    return script;
  } catch (...) {
    // No applier will read it: the folder must not be left behind.
    _remove_dir_quietly(applier_dir);
    // The caller's catch block then releases the download lock and removes the extracted payload.
    throw;
  }
}

}  // namespace vistrel::update
