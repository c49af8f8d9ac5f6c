// The download phase of the automatic update: the cache folder, its lock and
// clean-up, resuming, reuse, verification and every transfer fault.
#include <algorithm>

#include "auto_update_fixture.h"
#include "core/update/download_cache.h"

namespace vistrel::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Range = testing::FakeUpdateService::RangeReply;

// Adds a search through the cache folders to the shared fixture, for tests that must not depend on
// the name of the folder a run used.
struct AutoUpdateDownload : AutoUpdateFixture {
  // Whether any cache folder holds a file of this name.
  bool in_cache(const std::string& name) const {
    const fs::path parent = os->cache_app_dir() / "updates";
    // Iterating over a folder that does not exist throws, and a run may end before it creates one
    // or after it has removed it.
    if (!fs::exists(parent)) return false;
    for (const auto& folder : fs::directory_iterator(parent))
      if (fs::exists(folder.path() / name)) return true;
    return false;
  }
};

// Moves the modification time into the past, so that age rules can be tested without waiting. The
// file clock is used because last_write_time takes its time points.
void age(const fs::path& path, std::chrono::hours by) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - by);
}

// The whole successful path: one request for the update information, one for the archive, then the
// start of the applier and a request to close the app. An empty string from run() means success;
// otherwise it is the message for the user.
TEST_F(AutoUpdateDownload, FreshDownloadIsVerifiedExtractedAndHandedOver) {
  EXPECT_EQ(run(), "");
  EXPECT_EQ(service.count("/api/vistrel/update"), 1u);
  EXPECT_EQ(service.count("/files/update.zip"), 1u);
  EXPECT_EQ(statuses.front(), "アップデート情報を取得しています...");
  EXPECT_EQ(statuses.back(), "アップデートを適用します。アプリを終了します。");
  EXPECT_DOUBLE_EQ(progress.front(), 0.05);
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  // A bar that jumps back would fail here, whatever values lie between the first and the last
  // report.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  ASSERT_EQ(os->starts.size(), 1u);
  EXPECT_EQ(close_requests, std::vector<std::chrono::milliseconds>{1000ms});
  EXPECT_FALSE(fs::exists(cache_dir()));  // handed to the applier: the cache has done its work
  expect_nothing_written_elsewhere();
}

TEST_F(AutoUpdateDownload, PartialDownloadResumesWhereItEnds) {
  fs::create_directories(cache_dir());
  // Integer division rounds down, so the share is at most 40 %. The expected progress is therefore
  // computed from the part itself and not from 0.4.
  const std::size_t part = service.archive.size() * 4 / 10;
  testing::write_file(cache_dir() / "update.zip.partial", service.archive.substr(0, part));
  EXPECT_EQ(run(), "");
  const auto requests = service.requests();
  ASSERT_EQ(service.count("/files/update.zip"), 1u);
  // The range starts at the partial file's size: bytes 0 to part - 1 are on disk, so the first one
  // missing is number part.
  EXPECT_EQ(requests.back().range, "bytes=" + std::to_string(part) + "-");
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "途中からダウンロードを再開しています..."), statuses.end());
  // After the 0.05 of the request, the first report is the partial share of the transfer.
  ASSERT_GE(progress.size(), 2u);
  // The transfer fills the bar from 0.1 to 0.75, and bytes already on disk count as done; at 40 %
  // that makes 0.1 + 0.26 = 0.36.
  EXPECT_NEAR(progress[1], 0.1 + 0.65 * (static_cast<double>(part) / service.archive.size()), 1e-9);
  EXPECT_NEAR(0.1 + 0.65 * 0.4, 0.36, 1e-9);
}

// Whatever the server answers to the range instead of its continuation (the
// whole file, a refusal, a server error), the partial file goes and the
// archive is fetched once more from zero: a server that cannot resume never
// wedges the cache.
TEST_F(AutoUpdateDownload, RangeAnsweredWholeOrRefusedStartsAgainFromZero) {
  for (Range reply : {Range::full_200, Range::status_416, Range::status_500}) {
    SCOPED_TRACE(static_cast<int>(reply));
    fs::create_directories(cache_dir());
    // The contents are deliberately wrong: if they were kept and appended to, the checksum would
    // fail and run() would not return an empty string.
    testing::write_file(cache_dir() / "update.zip.partial", "garbage that is not the start of the archive");
    service.range_reply = reply;
    // The service counts requests over all passes of the loop, so each pass compares with the
    // count before it.
    const std::size_t before = service.count("/files/update.zip");
    EXPECT_EQ(run(), "");
    // The first request carries the range, the second asks for the whole file and so has none.
    EXPECT_EQ(service.count("/files/update.zip") - before, 2u);
    EXPECT_EQ(service.requests().back().range, "");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "更新ファイルを最初からダウンロードしています..."),
              statuses.end());
  }
}

TEST_F(AutoUpdateDownload, EachTransferFaultHasItsMessage) {
  // Each row breaks one thing through arrange and names the exact message it must lead to. The
  // lambdas capture by reference and run later, inside the loop, once the defaults are back.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string message;
  };
  const std::size_t size = service.archive.size();
  const std::string wrong_sha(64, 'a');
  const Case cases[] = {
      {"range answered 500, and the request from zero too",
       [&] {
         fs::create_directories(cache_dir());
         testing::write_file(cache_dir() / "update.zip.partial", service.archive.substr(0, 10));
         service.archive_status = 500;
       },
       "更新ファイルのダウンロードに失敗しました。\nHTTP 500: " + std::string(300, 'x')},
      {"archive answered 500", [&] { service.archive_status = 500; },
       "更新ファイルのダウンロードに失敗しました。\nHTTP 500: " + std::string(300, 'x')},
      {"announced size larger than the archive",
       [&] { service.update_body = nlohmann::json{{"ok", true}, {"download", {{"url", service.archive_url()},
                                                  {"size", size + 10}, {"sha256", service.archive_sha256}}}}.dump(); },
       "更新ファイルのダウンロードが途中で中断されました。"},
      {"wrong checksum",
       [&] { service.update_body = nlohmann::json{{"ok", true}, {"download", {{"url", service.archive_url()},
                                                  {"size", size}, {"sha256", wrong_sha}}}}.dump(); },
       "更新ファイルのSHA-256が一致しません。\nexpected=" + wrong_sha + "\nactual=" + service.archive_sha256},
      {"no checksum anywhere",
       [&] { service.update_body = nlohmann::json{{"ok", true}, {"download", {{"url", service.archive_url()}}}}.dump(); },
       "更新ファイルのSHA-256を取得できませんでした。自動アップデートを中止します。"},
      {"not enough space", [&] { os->free = 100u << 20; },
       "更新ファイル用の空き容量が不足しています。\n必要容量: " + _format_bytes(size + MIN_FREE_SPACE_BUFFER) +
           "\n空き容量: 100.0 MB"},
  };
  // State left by one case would change the next: a partial file, for example, would turn a plain
  // download into a resumed one. The replies, the free space and the cache are therefore put back
  // first, and arrange comes last because it may create the cache folder itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.range_reply = Range::partial_206;
    service.archive_status.reset();
    service.update_body.reset();
    os->free = std::uint64_t{1} << 40;
    fs::remove_all(os->cache_app_dir());
    c.arrange();
    EXPECT_EQ(run(), c.message);
    // A failed download must neither start the applier nor ask the app to close.
    EXPECT_TRUE(os->starts.empty());
    EXPECT_TRUE(close_requests.empty());
    // The lock is released whatever happened; no unverified archive is kept.
    EXPECT_FALSE(in_cache("download.lock"));
    EXPECT_FALSE(in_cache("update.zip"));
    EXPECT_TRUE(temp_entries().empty());
    expect_nothing_written_elsewhere();
  }
}

// A cut download, then a server that answers every range with 500 and is
// down for a moment: the failed attempt has already dropped the partial
// file, so the next one asks from zero instead of failing the same way
// until the cache is removed by hand.
TEST_F(AutoUpdateDownload, AServerThatCannotResumeNeverWedgesTheCache) {
  fs::create_directories(cache_dir());
  testing::write_file(cache_dir() / "update.zip.partial", service.archive.substr(0, 10));
  // Both kinds of request fail: the one with a range through range_reply, the one from zero
  // through archive_status.
  service.range_reply = Range::status_500;
  service.archive_status = 500;
  EXPECT_TRUE(run().starts_with("更新ファイルのダウンロードに失敗しました。\nHTTP 500: "));
  EXPECT_FALSE(fs::exists(cache_dir() / "update.zip.partial"));
  auto requests = service.requests();
  // One attempt makes two requests, the range and then the start from zero, and gives up when the
  // second fails as well.
  ASSERT_EQ(service.count("/files/update.zip"), 2u);
  EXPECT_EQ(requests[requests.size() - 2].range, "bytes=10-");
  EXPECT_EQ(requests.back().range, "");

  // Only whole-file requests recover; ranges are still answered with 500. The next run can succeed
  // at its first request because no partial file is left to resume.
  service.archive_status.reset();
  EXPECT_EQ(run(), "");
  EXPECT_EQ(service.count("/files/update.zip"), 3u);
  EXPECT_EQ(service.requests().back().range, "");
}

TEST_F(AutoUpdateDownload, CutShortTransferKeepsItsPartAndTheNextAttemptResumes) {
  service.cut_after = service.archive.size() / 2;
  const std::string message = run();
  // Only the opening words are compared: the messages for a failed and for an interrupted download
  // both begin with them.
  EXPECT_TRUE(message.starts_with("更新ファイルのダウンロード")) << message;
  // Unlike a refused range, a cut transfer leaves bytes worth keeping, and the next request starts
  // right after them.
  EXPECT_EQ(fs::file_size(cache_dir() / "update.zip.partial"), service.archive.size() / 2);

  service.cut_after.reset();
  EXPECT_EQ(run(), "");
  EXPECT_EQ(service.requests().back().range, "bytes=" + std::to_string(service.archive.size() / 2) + "-");
}

TEST_F(AutoUpdateDownload, VerifiedArchiveIsReusedAndABrokenOneReplaced) {
  fs::create_directories(cache_dir());
  // A complete archive under its final name takes the place of the download, but the expected
  // checksum still has to come from the service.
  testing::write_file(cache_dir() / "update.zip", service.archive);
  EXPECT_EQ(run(), "");
  EXPECT_EQ(service.count("/api/vistrel/update"), 1u);  // the request is still made
  EXPECT_EQ(service.count("/files/update.zip"), 0u);
  EXPECT_EQ(statuses[1], "既存の更新ファイルを検証しています...");
  // count compares whole strings, so the status for the existing file, which ends in the same
  // words, is not included.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "更新ファイルを検証しています..."), 1);

  fs::create_directories(cache_dir());
  // The size is right, so the checksum alone can reveal that this archive is broken.
  testing::write_file(cache_dir() / "update.zip", std::string(service.archive.size(), 'z'));
  EXPECT_EQ(run(), "");
  EXPECT_EQ(service.count("/files/update.zip"), 1u);

  fs::create_directories(cache_dir());
  // A partial file of full length has nothing left to fetch. The count below stays at 1, so not
  // even a range request is sent.
  testing::write_file(cache_dir() / "update.zip.partial", service.archive);  // complete, but not yet renamed
  EXPECT_EQ(run(), "");
  EXPECT_EQ(service.count("/files/update.zip"), 1u);
}

TEST_F(AutoUpdateDownload, LockOfAnotherCopyRefusesWhileItIsHeldWhateverItsAge) {
  // The lock is held by this test while run() tries to take it, standing in for a second copy of
  // the app.
  platform::FileLock other = _acquire_download_lock(cache_dir(), 1);
  age(cache_dir() / "download.lock", 7h);  // age no longer tells a living holder from a dead one
  EXPECT_EQ(run(), "別のアップデートダウンロードが実行中です。しばらく待ってから再度お試しください。");
  EXPECT_TRUE(fs::exists(cache_dir() / "download.lock"));  // the other copy's lock stays
  EXPECT_EQ(service.count("/files/update.zip"), 0u);
  _release_download_lock(other);
  EXPECT_EQ(run(), "");
}

TEST_F(AutoUpdateDownload, LockFileIsExclusiveAndSaysWhoHoldsIt) {
  platform::FileLock lock = _acquire_download_lock(dir / "c", 77);
  EXPECT_TRUE(testing::read_file(lock.path()).starts_with("pid=77\ncreated_at="));
  // The second attempt throws at once and does not wait for the holder.
  EXPECT_THROW(_acquire_download_lock(dir / "c", 78), UpdateError);
  _release_download_lock(lock);
  // Releasing removes the file too, so the folder can be locked again, this time with the new pid
  // in it.
  EXPECT_FALSE(fs::exists(dir / "c" / "download.lock"));
  platform::FileLock again = _acquire_download_lock(dir / "c", 79);
  EXPECT_TRUE(testing::read_file(again.path()).starts_with("pid=79\n"));
}

TEST_F(AutoUpdateDownload, OldCacheFoldersOfOtherVersionsAreRemoved) {
  const fs::path parent = os->cache_app_dir() / "updates";
  fs::create_directories(parent / "vistrel-1.49-aaaa");
  fs::create_directories(parent / "vistrel-1.50-bbbb");
  testing::write_file(parent / "vistrel-1.49-aaaa" / "update.zip", "old");
  // Ages are set after the folders are filled, because creating a file in a folder renews the
  // folder's modification time. At 15 days a folder goes and at 13 days it stays, so the limit
  // lies between them.
  age(parent / "vistrel-1.49-aaaa", 15 * 24h);
  age(parent / "vistrel-1.50-bbbb", 13 * 24h);
  EXPECT_EQ(run(), "");
  EXPECT_FALSE(fs::exists(parent / "vistrel-1.49-aaaa"));
  EXPECT_TRUE(fs::exists(parent / "vistrel-1.50-bbbb"));
}

TEST_F(AutoUpdateDownload, NothingIsAskedWhileProcessingOrWhereItCannotInstall) {
  // The obstacles are added one by one to show which message wins. With both distributed and
  // windows false the Windows message appears, so the platform is checked before the kind of
  // build.
  processing = true;
  EXPECT_EQ(run(), "処理中はアップデートを適用できません。処理完了後に再度お試しください。");
  processing = false;
  os->distributed = false;
  EXPECT_FALSE(UpdateChecker(params()).can_auto_update());
  EXPECT_EQ(run(), "自動アップデートは配布版EXEでのみ実行できます。");
  os->windows = false;
  EXPECT_FALSE(UpdateChecker(params()).can_auto_update());
  EXPECT_EQ(run(), "自動アップデートはWindows版のみ対応しています。");
  // The count covers all three refused runs: each ended before anything was sent.
  EXPECT_EQ(service.requests().size(), 0u);
  os->windows = os->distributed = true;
  EXPECT_TRUE(UpdateChecker(params()).can_auto_update());
  auto without_token = params();
  // The platform and the build allow an update at this point, so the empty token alone makes the
  // answer false.
  without_token.update_token = "";
  EXPECT_FALSE(UpdateChecker(without_token).can_auto_update());
}

TEST_F(AutoUpdateDownload, VerificationComparesSizeThenChecksumInAnyCase) {
  testing::write_file(dir / "f.bin", "abc");
  const std::string sha = sha256_hex("abc");
  EXPECT_EQ(sha, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Digests are compared without regard to case, since a service may send hex digits in capitals.
  EXPECT_NO_THROW(_verify_download(dir / "f.bin", 3, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
  try {
    // The checksum is right and the size is not, so the message must be the one about the size.
    _verify_download(dir / "f.bin", 4, sha);
    ADD_FAILURE();
  } catch (const UpdateError& error) {
    EXPECT_STREQ(error.what(), "更新ファイルのサイズが一致しません。\nexpected=4, actual=3");
  }
  EXPECT_EQ(_compute_sha256(dir / "f.bin"), sha);
}

}  // namespace
}  // namespace vistrel::update
