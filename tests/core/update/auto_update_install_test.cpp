// Installation: safe extraction of hostile archives, the payload root, the
// applier script's text and its detached start.
#include <algorithm>

#include "auto_update_fixture.h"
#include "core/update/applier_script.h"
#include "core/update/update_archive.h"

namespace vistrel::update {
namespace {

namespace fs = std::filesystem;
using testing::ZipItem;
using Kind = ZipItem::Kind;

using AutoUpdateInstall = AutoUpdateFixture;

// Text shared by the refusals of an archive's structure. A detail may follow it after a line feed,
// so a test compares it whole only where no detail is expected, and otherwise as a prefix.
const std::string LAYOUT = "更新ファイルのZIP構成が正しくありません。";

// Each case pairs a valid Vistrel.exe with one bad entry, except the last, which has no executable
// at all. The good entry must not rescue the archive: nothing is started and no folder stays
// behind.
TEST_F(AutoUpdateInstall, HostileOrUselessArchivesAreRefusedBeforeAnythingIsApplied) {
  struct Case {
    const char* name;
    std::vector<ZipItem> items;
    std::string message;
  };
  const std::string deflatable(4096, 'A');
  const Case cases[] = {
      {"climbing entry", {{"Vistrel.exe", "x"}, {"../evil.txt", "x"}}, LAYOUT},
      {"climbing in backslash form", {{"Vistrel.exe", "x"}, {"..\\evil.txt", "x"}}, LAYOUT},
      {"absolute entry", {{"Vistrel.exe", "x"}, {"/tmp/vistrel-evil.txt", "x"}}, LAYOUT},
      {"drive letter", {{"Vistrel.exe", "x"}, {"C:/evil.txt", "x"}}, LAYOUT},
      {"symbolic link", {{"Vistrel.exe", "x"}, {"link", "/etc/passwd", Kind::symlink}}, LAYOUT},
      {"no executable", {{"readme.txt", "x"}, {"bin/", "", Kind::folder}}, "更新ファイル内に実行ファイルが見つかりません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // set_archive also renews the checksum the service announces, so the refusal comes from the
    // extraction and not from a checksum mismatch.
    set_archive(testing::make_zip(dir / "built.zip", c.items));
    EXPECT_EQ(run(), c.message);
    EXPECT_TRUE(os->starts.empty());
    EXPECT_TRUE(temp_entries().empty());  // the extraction folder went with the failure
    // The absolute entry points outside the test folder, where the folder scans below cannot see
    // it, so it needs its own check.
    EXPECT_FALSE(fs::exists("/tmp/vistrel-evil.txt"));
    expect_nothing_written_elsewhere();
  }
}

TEST_F(AutoUpdateInstall, EntryThatExpandsPastItsDeclaredSizeFailsTheExtraction) {
  const std::string honest = testing::make_zip(dir / "built.zip", {{"Vistrel.exe", std::string(4096, 'A')}});
  // The data still expands to 4096 bytes while the archive declares 16, so the mismatch shows only
  // while the bytes are being unpacked.
  testing::write_file(dir / "lying.zip", testing::with_declared_size(honest, 16));
  try {
    // Called directly instead of through run(), so that whatever was written can be measured
    // afterwards.
    _safe_extract_zip(dir / "lying.zip", dir / "os" / "temp" / "out");
    ADD_FAILURE() << "extracted";
  } catch (const UpdateError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with(LAYOUT)) << error.what();
  }
  // Never more than the declared bytes on disk.
  const fs::path written = dir / "os" / "temp" / "out" / "Vistrel.exe";
  // A missing file counts as 0 bytes: extraction may leave nothing or a cut-off file, but not a
  // 17th byte.
  EXPECT_LE(fs::exists(written) ? fs::file_size(written) : 0u, 16u);
}

TEST_F(AutoUpdateInstall, ExtractsFoldersFilesAndCodePage932Names) {
  const fs::path zip = dir / "built.zip";
  testing::make_zip(zip, {{"app/", "", Kind::folder},
                          {"app/Vistrel.exe", "exe"},
                          {"app/\x83\x65\x83\x58\x83\x67.txt", "sjis", Kind::file, false},
                          {"./app/docs/readme.txt", "r"}});
  // "exe", "sjis" and "r" give 3 + 4 + 1 = 8.
  EXPECT_EQ(_get_zip_uncompressed_size(zip), 8u);  // folders count nothing
  const fs::path out = dir / "os" / "temp" / "out";
  _safe_extract_zip(zip, out);
  EXPECT_EQ(testing::read_file(out / "app" / "Vistrel.exe"), "exe");
  // The bytes 83 65 83 58 83 67 are テスト in code page 932, and the file must appear under its
  // Unicode name.
  EXPECT_EQ(testing::read_file(out / "app" / "テスト.txt"), "sjis");
  // The leading "./" drops out of the path, and "docs" has no entry of its own, so extraction has
  // to create the parent folder.
  EXPECT_EQ(testing::read_file(out / "app" / "docs" / "readme.txt"), "r");
  EXPECT_EQ(_find_payload_root(out), out / "app");
}

TEST_F(AutoUpdateInstall, PayloadRootIsTheShallowestThenFirstByName) {
  // The root is relative to the tree; an empty one means the tree itself.
  struct Case {
    std::vector<std::string> executables;
    std::string root;
  };
  // Depth decides before name: in the second case "a" and "b" are equally deep, so "a" wins
  // although "b" is written first, and "a/x" loses for being deeper. In the third, "y" at one
  // level beats "z/deep" at two.
  const Case cases[] = {
      {{"Vistrel.exe", "sub/Vistrel.exe"}, ""},
      {{"b/Vistrel.exe", "a/Vistrel.exe", "a/x/Vistrel.exe"}, "a"},
      {{"z/deep/VISTREL.EXE", "y/Vistrel.exe"}, "y"},
      {{"pkg/Vistrel.exe"}, "pkg"},
  };
  for (const Case& c : cases) {
    const fs::path root = dir / "os" / "temp" / "tree";
    // A leftover from an earlier case could win: the first case's Vistrel.exe at the top would be
    // the shallowest in every later one.
    fs::remove_all(root);
    for (const std::string& exe : c.executables) {
      fs::create_directories((root / exe).parent_path());
      testing::write_file(root / exe, "exe");
    }
    // Joining an empty path would add a trailing separator, and that path compares unequal to the
    // plain root.
    EXPECT_EQ(_find_payload_root(root), c.root.empty() ? root : root / c.root) << c.executables.front();
  }
}

TEST_F(AutoUpdateInstall, ApplierIsStartedDetachedWithItsParametersInOrder) {
  ASSERT_EQ(run(), "");
  ASSERT_EQ(os->starts.size(), 1u);
  const auto& start = os->starts[0];
  EXPECT_EQ(start.program, os->windows_powershell());  // by its full path, never searched for
  EXPECT_EQ(start.working_dir, dir / "os" / "install");
  const std::vector<std::string>& a = start.arguments;
  // Seven fixed arguments and the script's path make 8, then come 12 pairs of name and value, 32
  // in all. The assertion guards the fixed indexes used below.
  ASSERT_EQ(a.size(), 8u + 2 * 12);
  EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + 7),
            (std::vector<std::string>{"-STA", "-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden",
                                      "-File"}));
  const fs::path script = a[7];
  const std::vector<std::string> names = {"-AppProcessId", "-SourceDir", "-TargetDir", "-ExeName",
                                          "-LogPath", "-ApplyMutexName", "-WindowTitle", "-WindowHeading",
                                          "-CopyingMessage", "-RestartingMessage", "-FailedMessage",
                                          "-ExcludedRootNames"};
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(a[8 + 2 * i], names[i]);
  // Values sit one past their names: "-SourceDir" is second in the list, so its value is a[9 + 2 *
  // 1] = a[11]. HostileService::payload() reads that same index, so a change of order must be made
  // there too. Ask only for names in the list.
  auto value = [&](const std::string& name) {
    return a[9 + 2 * (std::find(names.begin(), names.end(), name) - names.begin())];
  };
  EXPECT_EQ(value("-AppProcessId"), "4242");
  EXPECT_EQ(value("-TargetDir"), (dir / "os" / "install").string());
  EXPECT_EQ(value("-ExeName"), "Vistrel.exe");
  // The names are joined with '|', the character at which the script splits them again.
  EXPECT_EQ(value("-ExcludedRootNames"), "output|settings.ini");
  EXPECT_EQ(value("-WindowTitle"), "Vistrel アップデート");
  EXPECT_EQ(value("-CopyingMessage"), "ファイルを置き換えています。完了後に自動で再起動します。");
  EXPECT_EQ(fs::path(value("-LogPath")), script.parent_path() / "apply_update.log");
  // The script and its log share a folder of their own, apart from the vistrel_update_ folder that
  // holds the payload.
  EXPECT_TRUE(script.parent_path().filename().string().starts_with("vistrel_apply_"));

  // The payload stays in the extraction folder for the applier to read.
  const fs::path source = value("-SourceDir");
  EXPECT_EQ(source.filename(), "extracted");
  EXPECT_TRUE(source.parent_path().filename().string().starts_with("vistrel_update_"));
  EXPECT_EQ(testing::read_file(source / "Vistrel.exe"), "new program");
  EXPECT_EQ(testing::read_file(source / "lib" / "core.dll"), "code");

  // The mutex is keyed by the installation folder as Windows spells it.
  std::string windows_path = (dir / "os" / "install").string();
  // Backslashes and lower case give differently typed spellings of one folder the same hash, and
  // so the same mutex.
  std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
  std::transform(windows_path.begin(), windows_path.end(), windows_path.begin(), ::tolower);
  EXPECT_EQ(value("-ApplyMutexName"), "Local\\VistrelApply_" + sha256_hex(windows_path).substr(0, 32));

  const std::string bytes = testing::read_file(script);
  // Windows PowerShell reads a script without a byte order mark in the system's ANSI code page,
  // which would garble text beyond ASCII.
  EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
  EXPECT_EQ(bytes.substr(3), applier_script_text());
}

// The script is only searched as text here, not run, so rewording one of these lines in it means
// changing the test as well.
TEST_F(AutoUpdateInstall, ApplierScriptDoesWhatTheInstallationNeeds) {
  const std::string& s = applier_script_text();
  auto has = [&](const std::string& text) { return s.find(text) != std::string::npos; };
  // The parameters, in the order they are passed.
  std::size_t at = 0;
  for (const char* name : {"$AppProcessId", "$SourceDir", "$TargetDir", "$ExeName", "$LogPath", "$ApplyMutexName",
                           "$WindowTitle", "$WindowHeading", "$CopyingMessage", "$RestartingMessage",
                           "$FailedMessage", "$ExcludedRootNames"}) {
    // Each search starts where the last name was found, so a parameter that moved ahead of its
    // predecessor is not found there.
    const std::size_t found = s.find(name, at);
    ASSERT_NE(found, std::string::npos) << name;
    at = found;
  }
  EXPECT_TRUE(has("$ErrorActionPreference = 'Stop'"));
  // One applier per installation; a second one ends quietly; an abandoned mutex is taken over.
  EXPECT_TRUE(has("New-Object System.Threading.Mutex($false, $ApplyMutexName)"));
  // A timeout of zero returns at once, so a second applier learns that the mutex is taken instead
  // of queueing for it.
  EXPECT_TRUE(has("$mutex.WaitOne(0)"));
  EXPECT_TRUE(has("Another update apply process is already running: "));
  EXPECT_TRUE(has("[System.Threading.AbandonedMutexException]"));
  // Waits for the program, at most 120 seconds, and refuses to copy over a running one.
  EXPECT_TRUE(has("Wait-Process -Id $AppProcessId -Timeout 120"));
  EXPECT_TRUE(has("throw 'Application did not exit before update copy started.'"));
  EXPECT_TRUE(has("Start-Sleep -Milliseconds 700"));
  // Exclusions apply to the first path component only.
  EXPECT_TRUE(has("$ExcludedRootNames -split '\\|'"));
  // The limit of 2 splits off just the first component: "output\a.txt" gives "output" and is
  // excluded, while "lib\output\a.txt" gives "lib" and is copied.
  EXPECT_TRUE(has("($Relative -split '[\\\\/]', 2)[0]"));
  // Replacement through a temporary copy and a backup, read-only cleared first.
  EXPECT_TRUE(has("$TargetPath + '.updatetmp'"));
  EXPECT_TRUE(has("$TargetPath + '.updatebak'"));
  // One call puts the finished copy in place and keeps the old file as the backup, so the target
  // is not rewritten piece by piece.
  EXPECT_TRUE(has("[System.IO.File]::Replace($temp, $TargetPath, $backup, $true)"));
  EXPECT_TRUE(has("[System.IO.File]::SetAttributes($TargetPath, $sourceItem.Attributes)"));
  EXPECT_TRUE(has("New-Object byte[] 1048576"));
  // Folder names are never read as wildcards ("[1]" in an installation path).
  EXPECT_TRUE(has("[System.IO.Directory]::CreateDirectory($Path)"));
  EXPECT_FALSE(has("New-Item"));
  // The leading space and the dollar sign limit this to -Path given a variable; -LiteralPath does
  // not match.
  EXPECT_FALSE(has(" -Path $"));
  // Status window and restart.
  EXPECT_TRUE(has("New-Object System.Drawing.Size(500, 175)"));
  EXPECT_TRUE(has("$bar.Maximum = 10000"));
  EXPECT_TRUE(has("$startInfo.UseShellExecute = $false"));
  EXPECT_TRUE(has("'Updated executable was not found: ' + $exePath"));
  EXPECT_TRUE(has("'Vistrel update failed.' + [Environment]::NewLine + $message + [Environment]::NewLine + 'Log: ' + $LogPath"));
  EXPECT_TRUE(has("Write-Log 'Apply mutex released'"));
}

TEST_F(AutoUpdateInstall, ApplierNeedsTheInstalledExecutableAndPowerShell) {
  fs::remove(os->executable_path());
  EXPECT_EQ(run(), "現在の実行ファイルを特定できませんでした。");
  // The executable is put back so that the missing PowerShell is the only reason left for the
  // second failure.
  testing::write_file(os->executable_path(), "old program");
  os->powershell_present = false;
  EXPECT_EQ(run(), "PowerShellが見つかりませんでした。");
  EXPECT_TRUE(os->starts.empty());
  EXPECT_TRUE(temp_entries().empty());
  // Failed before the hand-over: the cached archive stays for the next attempt.
  EXPECT_TRUE(fs::exists(cache_dir() / "update.zip"));
}

}  // namespace
}  // namespace vistrel::update
