// What a hostile update service or network tries against the check and the
// automatic update, each done by the local fake service: replies that never
// end, archives without end or with sizes that wrap, colliding entry names,
// a name that only looks like a folder, an older archive, a lock left by a
// killed download, and unsigned or falsely signed releases. Every bound is
// set short here, so no case waits for more than a fraction of a second.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "auto_update_fixture.h"
#include "core/update/download_cache.h"

namespace vistrel::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::RawZipEntry;
using testing::ZipItem;

const std::string LAYOUT = "更新ファイルのZIP構成が正しくありません。";
const std::string DOWNLOAD_FAILED = "更新ファイルのダウンロードに失敗しました。";
const std::string INFO_FAILED = "アップデート情報の取得に失敗しました。";
const std::string LOCK_BUSY = "別のアップデートダウンロードが実行中です。しばらく待ってから再度お試しください。";

// Every reply below takes seconds to arrive in full; the deadlines end them
// after 400 ms.
constexpr auto DRIP = 25ms;
constexpr auto BOUND = 2500ms;

struct HostileService : AutoUpdateFixture {
  UpdateCheckerParams bounded() {
    auto p = params();
    p.transport.deadline = 400ms;
    p.download.deadline_allowance = 400ms;
    p.download.floor_bytes_per_second = 1u << 30;
    p.download.unknown_size_cap_bytes = 3u << 20;
    return p;
  }
  // Runs the update and answers its failure, checking that it took less than BOUND.
  std::string run_bounded(UpdateCheckerParams p) {
    const auto start = Clock::now();
    std::string message = run(std::move(p));
    EXPECT_LT(Clock::now() - start, BOUND) << message;
    return message;
  }
  std::string run_bounded() { return run_bounded(bounded()); }
  fs::path partial() const { return cache_dir() / "update.zip.partial"; }
  void expect_nothing_applied() {
    EXPECT_TRUE(os->starts.empty());
    EXPECT_TRUE(close_requests.empty());
    EXPECT_TRUE(temp_entries().empty());
    EXPECT_FALSE(fs::exists(cache_dir() / "update.zip"));
  }
  // The download reply for `archive` as it is served, with these fields changed.
  std::string reply_with(const nlohmann::json& changes) const {
    nlohmann::json reply = service.default_update_body();
    reply.merge_patch(changes);
    return reply.dump();
  }
  fs::path payload() const { return os->starts.at(0).arguments.at(11); }  // -SourceDir's value
};

TEST_F(HostileService, RepliesSentAByteAtATimeEndAtTheirDeadline) {
  {
    SCOPED_TRACE("version reply");
    service.latest_drip = DRIP;
    const auto start = Clock::now();
    const CheckResult result = UpdateChecker(bounded()).check_for_updates(true);
    EXPECT_LT(Clock::now() - start, BOUND);
    EXPECT_EQ(result.status, CheckStatus::fetch_failed);
    EXPECT_TRUE(result.error && result.error->starts_with("Timed out")) << result.error.value_or("");
    service.latest_drip = 0ms;
  }
  {
    SCOPED_TRACE("download reply");
    service.update_drip = DRIP;
    const std::string message = run_bounded();
    EXPECT_TRUE(message.starts_with(INFO_FAILED + "\nTimed out")) << message;
    EXPECT_EQ(service.count("/files/update.zip"), 0u);
    service.update_drip = 0ms;
  }
  {
    SCOPED_TRACE("archive");
    service.archive_drip = DRIP;
    const std::string message = run_bounded();
    EXPECT_TRUE(message.starts_with(DOWNLOAD_FAILED + "\nTimed out")) << message;
    expect_nothing_applied();
    // What arrived stays, for the next attempt to resume.
    ASSERT_TRUE(fs::exists(partial()));
    EXPECT_LT(fs::file_size(partial()), service.archive.size());
  }
}

TEST_F(HostileService, ArchiveWithoutEndOrThatCannotBeWrittenLeavesNoPartialFile) {
  std::optional<rlim_t> file_size_cap;
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string message_start;
  };
  const std::string no_size = reply_with({{"download", {{"size", nullptr}}}});
  const Case cases[] = {
      {"no size announced, bytes without end",
       [&] {
         service.archive_endless = true;
         service.update_body = no_size;
       },
       DOWNLOAD_FAILED + "\nno size was announced and the archive is larger than 3.0 MB"},
      {"the disk fills while the bytes arrive",
       [&] {
         service.archive_endless = true;
         service.update_body = no_size;
         os->disk_bytes = MIN_FREE_SPACE_BUFFER + (3u << 19);  // room for one block and a half
       },
       "更新ファイル用の空き容量が不足しています。\n"},
      // Files may grow to 100 bytes: the lock's two lines fit, the archive does not.
      {"a write fails", [&] { file_size_cap = 100; },
       DOWNLOAD_FAILED + "\ncannot write " + partial().string() + ": File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.archive_endless = false;
    service.update_body.reset();
    os->disk_bytes.reset();
    file_size_cap.reset();
    fs::remove_all(os->cache_app_dir());
    c.arrange();
    std::string message;
    if (file_size_cap) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit old{};
      ::getrlimit(RLIMIT_FSIZE, &old);
      rlimit cap = old;
      cap.rlim_cur = *file_size_cap;
      ::setrlimit(RLIMIT_FSIZE, &cap);
      message = run_bounded();
      ::setrlimit(RLIMIT_FSIZE, &old);
    } else {
      message = run_bounded();
    }
    EXPECT_TRUE(message.starts_with(c.message_start)) << message;
    EXPECT_FALSE(fs::exists(fs::symlink_status(partial())));
    expect_nothing_applied();
  }
}

TEST_F(HostileService, DeclaredSizesThatWrapOrExceedTheDiskAreRefusedBeforeExtracting) {
  struct Case {
    const char* name;
    std::vector<RawZipEntry> entries;
    std::string message;
  };
  const std::uint64_t quarter = std::uint64_t{1} << 62;
  const Case cases[] = {
      // Four quarters of 2^64 and the program: a sum kept in 64 bits is 11 bytes.
      {"sum past 2^64",
       {{"Vistrel.exe", "new program"}, {"a", "", quarter}, {"b", "", quarter}, {"c", "", quarter}, {"d", "", quarter}},
       LAYOUT + "\nthe declared sizes add up to more than 2^64 bytes"},
      // A sum past 2^63 is negative as a signed number: it must still count.
      {"sum past 2^63",
       {{"Vistrel.exe", "new program"}, {"a", "", quarter}, {"b", "", quarter}},
       "更新ファイル用の空き容量が不足しています。\n必要容量: " +
           _format_bytes(2 * quarter + 11 + MIN_FREE_SPACE_BUFFER) + "\n空き容量: 1024.0 GB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_archive(testing::make_raw_zip(c.entries));
    EXPECT_EQ(run_bounded(), c.message);
    EXPECT_EQ(statuses.back(), "更新ファイルを展開しています...");
    EXPECT_TRUE(os->starts.empty());
    EXPECT_TRUE(temp_entries().empty());
  }
}

TEST_F(HostileService, CodePage932NameEndingInByte5CIsAFileNotAFolder) {
  // "一覧表" in code page 932: 88 EA 97 97 95 5C, the last byte a backslash's.
  const std::string name = "docs/\x88\xea\x97\x97\x95\x5c";
  set_archive(testing::make_zip(dir / "built.zip",
                                {{"Vistrel.exe", "new program"}, {name, "the table", ZipItem::Kind::file, false}}));
  ASSERT_EQ(run_bounded(), "");
  EXPECT_EQ(testing::read_file(payload() / "docs" / "一覧表"), "the table");
}

TEST_F(HostileService, EntriesThatLandInOneFileRefuseTheArchive) {
  struct Case {
    const char* name;
    std::string archive;
    std::string duplicate;
  };
  const Case cases[] = {
      {"the same name twice",
       testing::make_raw_zip({{"Vistrel.exe", "new program"}, {"lib/core.dll", "good"}, {"lib/core.dll", "evil"}}),
       "lib/core.dll"},
      {"names differing in case",
       testing::make_zip(dir / "case.zip", {{"Vistrel.exe", "new program"}, {"VISTREL.EXE", "evil"}}), "VISTREL.EXE"},
      {"folders differing in case",
       testing::make_zip(dir / "case.zip", {{"Vistrel.exe", "new program"}, {"lib/a.dll", "1"}, {"LIB/a.dll", "2"}}),
       "LIB/a.dll"},
      {"letters beyond ASCII differing in case",
       testing::make_zip(dir / "case.zip", {{"Vistrel.exe", "new program"}, {"Ä.txt", "1"}, {"ä.txt", "2"}}),
       "ä.txt"},
      {"the same path spelled two ways",
       testing::make_zip(dir / "case.zip", {{"Vistrel.exe", "new program"}, {"a/b.txt", "1"}, {"./a//b.txt", "2"}}),
       "a/b.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_archive(c.archive);
    EXPECT_EQ(run_bounded(), LAYOUT + "\nduplicate entry: " + c.duplicate);
    EXPECT_TRUE(os->starts.empty());
    EXPECT_TRUE(temp_entries().empty());
  }
}

TEST_F(HostileService, DownloadOfAnotherOrOlderVersionIsRefused) {
  std::string long_version = "1.51";
  for (int i = 0; i < 150; ++i) long_version += ".0";
  struct Case {
    const char* offered;
    std::optional<const char*> reply_version;  // absent: the reply names none
    std::string message;
  };
  const Case cases[] = {
      {"1.51", "1.20", "更新ファイルのバージョンが一致しません。\nexpected=1.51, actual=1.20"},
      {"1.51", "1.52", "更新ファイルのバージョンが一致しません。\nexpected=1.51, actual=1.52"},
      {"1.50", "1.50", "更新ファイルのバージョンが現在のバージョンより新しくありません。\ncurrent=1.50, actual=1.50"},
      {"1.49", std::nullopt, "更新ファイルのバージョンが現在のバージョンより新しくありません。\ncurrent=1.50, actual=1.49"},
      {"1.51", "v1.51", ""},
      {"1.51", std::nullopt, ""},
      // It would name the cache folder: one past any file name's length.
      {"1.51", long_version.c_str(), "アップデート情報の形式が正しくありません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.offered) + " / " + c.reply_version.value_or("none"));
    offered_version = c.offered;
    nlohmann::json reply = service.default_update_body();
    if (c.reply_version) reply["latest_version"] = *c.reply_version;
    else reply.erase("latest_version");
    service.update_body = reply.dump();
    fs::remove_all(os->cache_app_dir());
    const std::size_t fetched = service.count("/files/update.zip");
    const std::size_t started = os->starts.size();
    EXPECT_EQ(run_bounded(), c.message);
    if (c.message.empty()) {
      EXPECT_EQ(os->starts.size(), started + 1);
    } else {
      // Refused before the cache or the archive were touched.
      EXPECT_EQ(service.count("/files/update.zip"), fetched);
      EXPECT_FALSE(fs::exists(os->cache_app_dir()));
      EXPECT_EQ(os->starts.size(), started);
    }
  }
}

TEST_F(HostileService, LockLeftByAKilledDownloadDoesNotBlockTheNext) {
  fs::create_directories(cache_dir());
  const std::string lock = (cache_dir() / "download.lock").string();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Another copy of the program in the middle of its download. Only calls
    // that are safe after fork() in a process with threads.
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(fd, "pid=other\n", 10) != 10) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    while (true) ::pause();
  }
  // However the test ends, the other copy does not outlive it.
  struct Reaper {
    explicit Reaper(pid_t child) : pid(child) {}
    Reaper(const Reaper&) = delete;
    pid_t pid;
    ~Reaper() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  };
  std::optional<Reaper> reaper;
  reaper.emplace(holder);
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);

  EXPECT_EQ(run_bounded(), LOCK_BUSY);  // while it lives, it holds the folder
  EXPECT_EQ(service.count("/files/update.zip"), 0u);

  reaper.reset();  // killed, as a crash or the task manager would
  ASSERT_TRUE(fs::exists(lock));  // left behind, minutes old, not hours
  EXPECT_EQ(run_bounded(), "");
  EXPECT_EQ(os->starts.size(), 1u);
}

// The maker's tool, run as the maker runs it; answers what it printed.
std::string sign_update(const std::string& arguments) {
  const std::string command = std::string(VISTREL_SIGN_UPDATE_PATH) + " " + arguments + " 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string text;
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  if (!pipe || ::pclose(pipe) != 0) ADD_FAILURE() << command;
  return text;
}

std::string public_key_from(const std::string& keygen_output) {
  const std::string prefix = "public key: ";
  const auto at = keygen_output.find(prefix);
  return at == std::string::npos ? "" : keygen_output.substr(at + prefix.size(), 64);
}

TEST_F(HostileService, SignedBuildTakesOnlyUpdatesTheMakerSigned) {
  const fs::path key = dir / "maker.key", other_key = dir / "other.key", archive = dir / "built.zip";
  const std::string public_key = public_key_from(sign_update("keygen " + key.string()));
  ASSERT_EQ(public_key.size(), 64u);
  sign_update("keygen " + other_key.string());
  testing::write_file(archive, service.archive);
  auto signature_by = [&](const fs::path& secret, const std::string& version) {
    return nlohmann::json::parse(sign_update("sign " + secret.string() + " " + version + " " + archive.string()));
  };
  const nlohmann::json signed_fields = signature_by(key, "1.51");
  EXPECT_EQ(signed_fields["latest_version"], "1.51");
  EXPECT_EQ(signed_fields["download"]["size"], service.archive.size());
  EXPECT_EQ(signed_fields["download"]["sha256"], service.archive_sha256);
  const std::string valid = signed_fields["download"]["signature"];

  const std::string MISSING = "更新ファイルの署名がありません。自動アップデートを中止します。";
  const std::string INVALID = "更新ファイルの署名を確認できませんでした。自動アップデートを中止します。";
  struct Case {
    const char* name;
    std::optional<std::string> key;  // absent: the build's own, which has none
    nlohmann::json signature;
    std::string message;
  };
  const Case cases[] = {
      {"signed by the maker", public_key, valid, ""},
      {"no signature", public_key, nullptr, MISSING},
      {"signed for another version", public_key, signature_by(key, "1.52")["download"]["signature"], INVALID},
      {"signed by another key", public_key, signature_by(other_key, "1.51")["download"]["signature"], INVALID},
      {"not a signature", public_key, "00ff", INVALID},
      {"a build without a key ignores the field", std::nullopt, "00ff", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.update_body = reply_with({{"download", {{"signature", c.signature}}}});
    auto p = bounded();
    p.update_public_key = c.key;
    fs::remove_all(os->cache_app_dir());
    const std::size_t fetched = service.count("/files/update.zip");
    EXPECT_EQ(run_bounded(std::move(p)), c.message);
    if (!c.message.empty()) {
      EXPECT_EQ(service.count("/files/update.zip"), fetched);  // refused before the download
    }
  }
  // A signed reply whose archive was swapped is caught by the signed checksum.
  set_archive(testing::make_zip(dir / "swapped.zip", {{"Vistrel.exe", "another program"}}));
  service.update_body = reply_with({{"download", {{"signature", valid}, {"sha256", signed_fields["download"]["sha256"]},
                                                  {"size", signed_fields["download"]["size"]}}}});
  auto p = bounded();
  p.update_public_key = public_key;
  EXPECT_TRUE(run_bounded(std::move(p)).starts_with("更新ファイルの"));
  EXPECT_EQ(os->starts.size(), 2u);  // the two accepted cases above, no more
}

// Someone who can write into the cache folder plants names there that lead
// to a file of the user's (or to where one would be made). The update never
// writes, truncates or creates anything through them: each is refused with
// its path and what it is, removed (the name only), and the next attempt
// downloads as usual. The user's file stays as it was throughout.
TEST_F(HostileService, CacheFilesPlantedAsLinksAreNeverWrittenThrough) {
  const std::string REMOVED =
      "更新ファイルのキャッシュにあった、このアプリのものではないファイルを削除しました。もう一度お試しください。";
  const fs::path elsewhere = dir / "elsewhere";
  const fs::path victim = elsewhere / "precious.txt";
  const std::string precious = "the user's own file, longer than the archive's first bytes\n";
  const fs::path updates = os->cache_app_dir() / "updates";
  auto in_cache = [&](const char* name) {
    fs::create_directories(cache_dir());
    return cache_dir() / name;
  };
  const std::string HARD_LINK = "a file with 2 links (a hard link to another name)";
  struct Case {
    const char* name;
    std::function<fs::path()> plant;  // answers the planted path
    std::string what;
  };
  const Case cases[] = {
      {"download.lock, a symbolic link to a file",
       [&] { fs::create_symlink(victim, in_cache("download.lock")); return in_cache("download.lock"); },
       "a symbolic link"},
      {"download.lock, a hard link",
       [&] { fs::create_hard_link(victim, in_cache("download.lock")); return in_cache("download.lock"); }, HARD_LINK},
      {"update.zip.partial, a symbolic link to a file",
       [&] { fs::create_symlink(victim, in_cache("update.zip.partial")); return partial(); }, "a symbolic link"},
      {"update.zip.partial, a hard link",
       [&] { fs::create_hard_link(victim, in_cache("update.zip.partial")); return partial(); }, HARD_LINK},
      {"update.zip.partial, a dangling symbolic link",
       [&] { fs::create_symlink(elsewhere / "made.zip", in_cache("update.zip.partial")); return partial(); },
       "a symbolic link"},
      {"update.zip, a symbolic link to a file",
       [&] { fs::create_symlink(victim, in_cache("update.zip")); return cache_dir() / "update.zip"; },
       "a symbolic link"},
      {"the version's folder, a symbolic link",
       [&] {
         fs::create_directories(updates);
         fs::create_directory_symlink(elsewhere, cache_dir());
         return cache_dir();
       },
       "a symbolic link"},
      {"the updates folder, a symbolic link",
       [&] {
         fs::create_directories(os->cache_app_dir());
         fs::create_directory_symlink(elsewhere, updates);
         return updates;
       },
       "a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(os->cache_app_dir());
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    testing::write_file(victim, precious);
    const fs::path planted = c.plant();
    const std::size_t started = os->starts.size();

    EXPECT_EQ(run_bounded(), REMOVED + "\n" + planted.string() + ": " + c.what);
    EXPECT_EQ(testing::read_file(victim), precious);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(planted)));
    EXPECT_EQ(os->starts.size(), started);

    EXPECT_EQ(run_bounded(), "");  // the name is gone: the next attempt is an ordinary one
    EXPECT_EQ(os->starts.size(), started + 1);
    EXPECT_EQ(testing::read_file(victim), precious);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
  }
}

// The archive's deadline follows only what is known. Without the maker's
// signature the size is the service's word, so a transfer never outlasts the
// cap however large a size is announced; and every transfer must bring in
// the floor rate over each window, so a server that drips bytes ends early
// whatever it announced. The user can cancel the wait; what arrived is kept.
TEST_F(HostileService, ArchiveTransfersEndByWhatIsKnownOrWhenCancelled) {
  const std::string INTERRUPTED_OR_TIMED_OUT = DOWNLOAD_FAILED + "\nTimed out";
  struct Case {
    const char* name;
    std::function<void(UpdateCheckerParams&)> bounds;
    std::string message_start;
    bool cancel = false;
  };
  // 100 MiB announced for an archive of some hundred bytes, sent a byte at a
  // time; at the floor rate of 32 KiB/s that size alone would allow 54 minutes.
  const std::string announced = reply_with({{"download", {{"size", 100u << 20}}}});
  auto slow_floor = [](UpdateCheckerParams& p) {
    p.download.deadline_allowance = 400ms;
    p.download.floor_bytes_per_second = 32 * 1024;
    p.download.rate_window = 10min;  // out of the way
  };
  const Case cases[] = {
      {"unsigned: the cap, not the announced size",
       [&](UpdateCheckerParams& p) {
         slow_floor(p);
         p.download.unsigned_deadline_cap = 400ms;
       },
       INTERRUPTED_OR_TIMED_OUT},
      {"a rate below the floor over a window",
       [&](UpdateCheckerParams& p) {
         slow_floor(p);
         p.download.floor_bytes_per_second = 1024;
         p.download.rate_window = 300ms;
       },
       DOWNLOAD_FAILED + "\nToo slow: fewer than 307 bytes in 300 ms"},
      {"cancelled by the user", [&](UpdateCheckerParams& p) { slow_floor(p); }, "アップデートを中止しました。", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(os->cache_app_dir());
    service.update_body = announced;
    service.archive_drip = DRIP;
    auto p = params();
    c.bounds(p);
    UpdateChecker checker(std::move(p));
    std::thread canceller([&] {
      if (!c.cancel) return;
      std::this_thread::sleep_for(300ms);
      checker.cancel_auto_update();
    });
    const auto start = Clock::now();
    std::string message;
    try {
      checker.run_auto_update(offered(), nullptr, nullptr);
    } catch (const UpdateError& error) {
      message = error.what();
    }
    canceller.join();
    EXPECT_LT(Clock::now() - start, BOUND) << message;
    EXPECT_TRUE(message.starts_with(c.message_start)) << message;
    expect_nothing_applied();
    // What arrived stays, for the next attempt to resume.
    ASSERT_TRUE(fs::exists(partial()));
    EXPECT_GT(fs::file_size(partial()), 0u);
  }
}

// The signed size is the maker's word: the cap for unsigned sizes does not
// cut a signed transfer short.
TEST_F(HostileService, ASignedSizeSetsTheDeadlineBeyondTheUnsignedCap) {
  const fs::path key = dir / "maker.key", archive = dir / "built.zip";
  const std::string public_key = public_key_from(sign_update("keygen " + key.string()));
  testing::write_file(archive, service.archive);
  const nlohmann::json fields =
      nlohmann::json::parse(sign_update("sign " + key.string() + " 1.51 " + archive.string()));
  service.update_body = reply_with({{"download", {{"signature", fields["download"]["signature"]}}}});
  service.archive_drip = 1ms;  // some hundred milliseconds in all
  for (const bool signed_build : {true, false}) {
    SCOPED_TRACE(signed_build ? "signed" : "unsigned");
    fs::remove_all(os->cache_app_dir());
    auto p = bounded();
    p.download.deadline_allowance = 2s;
    p.download.unsigned_deadline_cap = 50ms;
    p.update_public_key = signed_build ? std::optional<std::string>(public_key) : std::nullopt;
    const std::string message = run_bounded(std::move(p));
    if (signed_build) EXPECT_EQ(message, "");
    else EXPECT_TRUE(message.starts_with(DOWNLOAD_FAILED + "\nTimed out")) << message;
  }
}

// The maker's signing tool makes the secret key file once, owner-only from
// its first moment (one exclusive creation with its mode, the seed written
// through that handle), never through a link, and never over an existing name.
TEST(SigningTool, KeygenMakesOnePrivateFileAndNeverFollowsALink) {
  testing::TempDir dir;
  auto keygen = [&](const fs::path& key) {
    const std::string command = std::string(VISTREL_SIGN_UPDATE_PATH) + " keygen " + key.string() + " >/dev/null 2>&1";
    return std::system(command.c_str());
  };
  const fs::path key = dir / "maker.key";
  ASSERT_EQ(keygen(key), 0);
  EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::file_size(key), 65u);  // 64 hexadecimal digits and a line feed
  EXPECT_NE(keygen(key), 0);           // never over a key

  // A dangling link at the key's path: refused, and nothing made where it points.
  const fs::path link = dir / "planted.key", target = dir / "elsewhere.key";
  fs::create_symlink(target, link);
  EXPECT_NE(keygen(link), 0);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
}  // namespace vistrel::update
