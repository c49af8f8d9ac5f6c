/*
 * Checks how the program's options travel between settings.ini and AppSettings, and what happens
 * to the file when it is missing, broken, a link or impossible to write. Most tests write a text
 * to a temporary settings.ini, load or save through the settings functions, and compare either the
 * fields or the file's bytes. Loading replaces bad values one at a time by defaults, while saving
 * merges the options into what the file already holds. An unreadable file is copied aside before a
 * save replaces it, and where that copy fails the file must stay as it was. The last tests call
 * the value readers and the automatic label functions directly.
 */
#include "core/settings/app_settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/settings/config_readers.h"
#include "core/settings/ini_document.h"
#include "core/settings/settings_file.h"
#include "support/small_disk.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// dir has to be declared before ini and default_output, because members are initialised in the
// order of declaration and both paths are built from it.
struct SettingsFixture : ::testing::Test {
  TempDir dir;
  fs::path ini = dir / "settings.ini";
  fs::path default_output = dir / "output";
  EnvGuard env;
  // HOME points into the temporary folder, so "~" and the fallback folders can be predicted. LANG
  // makes English the detected language, and LANGUAGE is removed so that a value from the machine
  // running the test does not interfere.
  SettingsFixture() { env.set("HOME", dir.path().string()).set("LANG", "en_US.UTF-8").set("LANGUAGE", std::nullopt); }

  // Each call overwrites the same settings.ini, so several calls in one test do not see each
  // other's values.
  AppSettings load(const std::string& text, Language language = Language::en) {
    write_file(ini, text);
    return load_app_settings(ini, default_output, language);
  }
};

TEST_F(SettingsFixture, MissingFileGivesDefaults) {
  const AppSettings s = load_app_settings(ini, default_output, Language::en);
  EXPECT_EQ(s.output_folder, default_output.string());
  EXPECT_EQ(s.last_output_dir, default_output.string());
  EXPECT_EQ(s.last_video_dir, dir.path().string());
  EXPECT_EQ(s.fps_mode, 0);
  EXPECT_EQ(s.frame_interval_value, "1");
  EXPECT_EQ(s.similarity_threshold, 5);
  EXPECT_EQ(s.output_format, "jpg");
  EXPECT_EQ(s.jpg_quality_value, "95");
  EXPECT_EQ(s.site_preset_key, "pixiv_ugoira");
  EXPECT_EQ(s.gif_color_choice, "Auto");
  EXPECT_EQ(s.webp_fps_value, 24);
  // Loading does not create the file; the defaults exist just in memory.
  EXPECT_FALSE(fs::exists(ini));
}

TEST_F(SettingsFixture, InvalidValuesFallBackOneByOne) {
  // Valid and invalid values are mixed in the same sections on purpose: a bad value must cost just
  // its own option and leave its neighbours alone.
  const AppSettings s = load(
      "[Processing]\nFpsMode = 1\nSimilarityThreshold = 65\nFrameIntervalValue = 0\n"
      "RemoveDuplicates = maybe\nUseVideoName = ON\nIntervalUnit =  TIME \n"
      "[Output]\nOutputFormat = GIF\nJpgQuality = 95.5\nPngCompression = +07\n"
      "[SiteOptimization]\nSitePresetKey = myspace\nManualFrameLimit = 0012\nManualSizeLimit = 2.50\n"
      "ManualMaxWidth = -5\nManualMaxHeight = abc\n"
      "[Animation]\nGifColorChoice = 自動\nWebpQualityChoice = 80\nGifFpsValue = 121\nGifFpsMode = Custom\n"
      "GifAlphaThreshold = 254\n");
  EXPECT_EQ(s.fps_mode, 0);
  EXPECT_EQ(s.similarity_threshold, 5);  // out of range is not clamped
  EXPECT_EQ(s.frame_interval_value, "1");
  EXPECT_FALSE(s.remove_duplicates_var);
  // ON counts as true, so the case of the word does not matter. The value "maybe" is no known word
  // and leaves RemoveDuplicates at its default.
  EXPECT_TRUE(s.use_video_name);
  // Surrounding spaces are removed and the letters lowered before the word is compared with the
  // allowed ones.
  EXPECT_EQ(s.interval_unit, "time");
  EXPECT_EQ(s.output_format, "gif");
  EXPECT_EQ(s.jpg_quality_value, "95");
  // Whole numbers are rewritten in plain form, without plus sign or leading zeros: +07 becomes 7,
  // and 0012 below becomes 12.
  EXPECT_EQ(s.png_compression_value, "7");
  EXPECT_EQ(s.site_preset_key, "pixiv_ugoira");
  EXPECT_EQ(s.manual_frame_limit, "12");
  // A number with decimals keeps its text as typed, so 2.50 does not turn into 2.5.
  EXPECT_EQ(s.manual_size_limit, "2.50");
  // For the maximum width and height the fallback is empty text, both for a negative number and
  // for a word.
  EXPECT_EQ(s.manual_max_width, "");
  EXPECT_EQ(s.manual_max_height, "");
  // The Japanese label is recognised although the settings are loaded in English, and it is shown
  // in the language asked for.
  EXPECT_EQ(s.gif_color_choice, "Auto");
  EXPECT_EQ(s.webp_quality_choice, "80");
  EXPECT_EQ(s.gif_fps_value, 24);
  EXPECT_EQ(s.gif_fps_mode, "custom");
  EXPECT_EQ(s.gif_alpha_threshold, 254);

  // The interval may be a fraction, so 0.5 is kept where the 0 above fell back to 1.
  EXPECT_EQ(load("[Processing]\nFrameIntervalValue = 0.5\nFpsMode = -2\n").frame_interval_value, "0.5");
  // -2 is the lowest mode accepted: the save test below reads it back unchanged, while -3 falls
  // back to 0 here.
  EXPECT_EQ(load("[Processing]\nFpsMode = -3\n").fps_mode, 0);
  EXPECT_EQ(load("[Animation]\nGifColorChoice = auto\n", Language::ja).gif_color_choice, "自動");
}

TEST_F(SettingsFixture, FoldersAreExpandedAndCheckedAsTheirRulesSay) {
  fs::create_directories(dir / "videos");
  const AppSettings s = load(
      "[Paths]\nOutputFolder = ~/out/../results\nLastOutputDir =\n"
      "LastVideoDir = $HOME/videos\nLastImageDir = /no/such/folder\n");
  // "~" becomes HOME, and "out/.." is removed from the path although no folder out exists. The
  // output folder itself need not exist either.
  EXPECT_EQ(s.output_folder, (dir / "results").string());
  // An empty last output folder follows the output folder just read, not the built-in default.
  EXPECT_EQ(s.last_output_dir, (dir / "results").string());
  EXPECT_EQ(s.last_video_dir, (dir / "videos").string());
  // Unlike the output folder, a remembered input folder has to exist; this one does not, so the
  // home folder is used.
  EXPECT_EQ(s.last_image_dir, dir.path().string());
  EXPECT_EQ(load("[Paths]\nOutputFolder =   \n").output_folder, default_output.string());
}

TEST_F(SettingsFixture, UnreadableFileCountsAsEmpty) {
  // The text starts with a null byte, so its length must be given or the string would be empty.
  // The other two break the format by repeating a section and by placing a key before any section.
  const std::string broken[] = {
      std::string("\x00\x01\x02\xff binary", 12),
      "[Output]\nOutputFormat = png\n[Output]\n",
      "OutputFormat = png\n",
  };
  // Two of the texts ask for png. Getting jpg shows that nothing is picked out of a file that
  // fails to parse.
  for (const auto& text : broken) EXPECT_EQ(load(text).output_format, "jpg");
  // Still valid with a byte-order mark and CRLF line ends.
  EXPECT_EQ(load("\xEF\xBB\xBF[Output]\r\nOUTPUTFORMAT = png\r\n").output_format, "png");
}

TEST_F(SettingsFixture, UnreadableFileIsKeptBeforeAnythingReplacesIt) {
  const std::string first = "[Output]\nOutputFormat = png\n[Output]\n[Mine]\nnote = keep me\n";
  // The byte E9 followed by a line end is not valid UTF-8, which makes this file unreadable
  // although its sections and keys are well formed.
  const std::string latin1 = "[Output]\nOutputFolder = caf\xe9\n";
  write_file(ini, first);
  const auto kept = keep_unreadable_settings(ini);
  ASSERT_TRUE(kept.copy);
  EXPECT_FALSE(kept.failure);
  EXPECT_EQ(*kept.copy, dir / "settings.ini.bad");
  EXPECT_EQ(read_file(*kept.copy), first);
  // Asked again for the same bytes (every start until the next save): no new copy.
  EXPECT_FALSE(keep_unreadable_settings(ini).copy);
  // A later, different unreadable file never overwrites the first copy.
  write_file(ini, latin1);
  // The plain .bad name is already taken by different content, so this copy gets a longer name.
  const auto second = keep_unreadable_settings(ini).copy;
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->filename().string().starts_with("settings.ini.bad-")) << *second;
  EXPECT_EQ(read_file(*second), latin1);
  EXPECT_EQ(read_file(dir / "settings.ini.bad"), first);
  // Readable and missing files are left alone.
  write_file(ini, "[Output]\nOutputFormat = png\n");
  EXPECT_FALSE(keep_unreadable_settings(ini).copy);
  EXPECT_FALSE(keep_unreadable_settings(dir / "absent.ini").copy);
  // A write keeps an unreadable file first, also when nobody asked before.
  const fs::path other = dir / "other.ini";
  // keep_unreadable_settings is not called for this file, so the copy checked below can come just
  // from the save.
  write_file(other, "no section\n");
  ASSERT_TRUE(save_app_settings(other, AppSettings{}, {}));
  EXPECT_EQ(read_file(dir / "other.ini.bad"), "no section\n");
}

// An unreadable file on a disk too full to copy it: neither the start (which
// stores the detected language) nor the close (every option) replaces it
// with defaults; it stays byte for byte, and the caller learns why.
TEST_F(SettingsFixture, AnUnreadableFileThatCannotBeKeptIsLeftAlone) {
  testing::SmallDisk disk(dir / "disk", 1024 * 1024);
  VISTREL_REQUIRE_SMALL_DISK(disk);
  const fs::path file = disk.path() / "settings.ini";
  // The file takes a little over 600 KiB of a 1 MiB disk, so a second copy of it cannot fit.
  const std::string unreadable = "written by hand, without a section\n" + std::string(600 * 1024, '#');
  write_file(file, unreadable);

  const KeptSettings kept = keep_unreadable_settings(file);
  EXPECT_FALSE(kept.copy);
  ASSERT_TRUE(kept.failure);
  EXPECT_EQ(*kept.failure, "No space left on device");
  // The language is still detected and returned, although it cannot be stored.
  EXPECT_EQ(load_language_setting(file), Language::en);
  EXPECT_FALSE(save_app_settings(file, AppSettings{}, {}));
  EXPECT_EQ(read_file(file), unreadable);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(disk.path())) names.push_back(entry.path().filename().string());
  // The failed copy must not leave a partial file behind, which would also keep the full disk
  // full.
  EXPECT_EQ(names, std::vector<std::string>{"settings.ini"});
}

// settings.ini kept with the user's dotfiles as a symbolic link: the file it
// points at gets the settings, and the link stays a link.
TEST_F(SettingsFixture, ASymbolicLinkStaysAndItsTargetIsWritten) {
  fs::create_directories(dir / "dotfiles");
  write_file(dir / "dotfiles" / "vistrel.ini", "[Mine]\nnote = keep me\n");
  // The target is relative, so it is resolved from the folder that holds the link, not from the
  // current folder.
  fs::create_symlink(fs::path("dotfiles") / "vistrel.ini", ini);
  AppSettings live;
  live.output_format = "png";
  ASSERT_TRUE(save_app_settings(ini, live, {}));
  EXPECT_TRUE(fs::is_symlink(ini));
  EXPECT_EQ(fs::read_symlink(ini), fs::path("dotfiles") / "vistrel.ini");
  // The target is read by its own path, which proves that the settings reached it and not a new
  // file in the link's place.
  const auto doc = IniDocument::parse(read_file(dir / "dotfiles" / "vistrel.ini"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(*doc->section("Mine")->get("note"), "keep me");
  EXPECT_EQ(*doc->section("Output")->get("outputformat"), "png");
  // Nothing was left beside the link or the file it points at.
  std::vector<std::string> names;
  // The iterator does not follow links to folders and gives no fixed order, hence the sorting
  // before the comparison.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dotfiles", "settings.ini", "vistrel.ini"}));
}

// settings.ini as a symbolic link that leads round in a loop (to itself, or
// through another link back to itself) names no file: nothing is written
// through it or in its place, the link stays as it was, and the reason is
// what the window logs at start.
TEST_F(SettingsFixture, ALinkLoopIsNeitherWrittenThroughNorReplaced) {
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  // The links are made by functions, not in advance, because both cases use the same names and the
  // loop has to clear the folder first.
  const Case cases[] = {
      {"a link to itself", [&] { fs::create_symlink("settings.ini", ini); }},
      {"two links to each other",
       [&] {
         fs::create_symlink("other.ini", ini);
         fs::create_symlink("settings.ini", dir / "other.ini");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove deletes the link itself and does not follow it, so it also works on a loop left by
    // the previous case.
    fs::remove(ini);
    fs::remove(dir / "other.ini");
    c.make();
    const fs::path target = fs::read_symlink(ini);
    const KeptSettings kept = keep_unreadable_settings(ini);
    EXPECT_FALSE(kept.copy);
    EXPECT_EQ(kept.failure, std::optional<std::string>("it is a symbolic link that leads round in a loop"));
    EXPECT_EQ(load_language_setting(ini), Language::en);  // the start stores the language: refused
    EXPECT_FALSE(save_app_settings(ini, AppSettings{}, {}));  // and so is the close
    EXPECT_TRUE(fs::is_symlink(ini));
    if (fs::is_symlink(ini)) EXPECT_EQ(fs::read_symlink(ini), target);
    // symlink_status looks at the entry itself, since following a loop would fail. A leftover copy
    // or temporary file would be a regular file and be noticed here.
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_TRUE(fs::is_symlink(entry.symlink_status())) << entry.path();  // nothing new beside them
  }
}

TEST_F(SettingsFixture, LanguageIsStoredOnceDetected) {
  write_file(ini, "[Custom]\nkeep = me\n");
  EXPECT_EQ(load_language_setting(ini), Language::en);
  // The new section goes after the existing one, which keeps its content. The file is written out
  // again with an empty line after each section.
  EXPECT_EQ(read_file(ini), "[Custom]\nkeep = me\n\n[General]\nlanguage = en\n\n");
  // A stored language wins over the system's.
  write_file(ini, "[General]\nLanguage = JA\n");
  EXPECT_EQ(load_language_setting(ini), Language::ja);
  // The spelling "Language = JA" is untouched, so a start that finds a stored language does not
  // write the file.
  EXPECT_EQ(read_file(ini), "[General]\nLanguage = JA\n");
  // A broken file is replaced by one holding only the language.
  write_file(ini, "garbage without section\n[General]\nLanguage = ja\n");
  // The file names ja, but it does not parse, so that value is ignored and the system's language
  // is used.
  EXPECT_EQ(load_language_setting(ini), Language::en);
  EXPECT_EQ(read_file(ini), "[General]\nlanguage = en\n\n");
}

TEST_F(SettingsFixture, SaveKeepsOthersAndWritesEverySection) {
  // The file starts with a foreign section, a foreign key inside a known section, a comment and an
  // old value, to show which of them a save preserves.
  write_file(ini, "[Updates]\nLastCheck = 123\n# gone on save\n[Processing]\nFpsMode = -1\nMyKey = mine\n");
  AppSettings live;
  live.output_folder = "/data/out";
  live.fps_mode = -2;
  live.frame_interval_value = "abc";  // saved as typed
  live.remove_duplicates_var = true;
  live.gif_color_choice = "Auto";
  live.webp_quality_choice = " 70 ";
  ASSERT_TRUE(save_app_settings(ini, live, {Language::en, std::nullopt, std::nullopt}));

  const auto doc = IniDocument::parse(read_file(ini));
  ASSERT_TRUE(doc);
  std::vector<std::string> names;
  for (const auto& s : doc->sections()) names.push_back(s.name());
  // Sections already in the file keep their place, Updates and Processing here; the missing ones
  // are added behind them in a fixed order.
  EXPECT_EQ(names, (std::vector<std::string>{"Updates", "Processing", "General", "Paths", "Output",
                                             "SiteOptimization", "Animation"}));
  EXPECT_EQ(*doc->section("Updates")->get("lastcheck"), "123");
  EXPECT_EQ(*doc->section("Processing")->get("mykey"), "mine");
  EXPECT_EQ(*doc->section("Processing")->get("fpsmode"), "-2");
  EXPECT_EQ(*doc->section("Processing")->get("frameintervalvalue"), "abc");
  EXPECT_EQ(*doc->section("Processing")->get("removeduplicates"), "True");
  // The label shown to the user is stored as the neutral word auto, so the file can be read again
  // in another language.
  EXPECT_EQ(*doc->section("Animation")->get("gifcolorchoice"), "auto");
  EXPECT_EQ(*doc->section("Animation")->get("webpqualitychoice"), "70");
  EXPECT_EQ(*doc->section("General")->get("language"), "en");
  // Comments are not part of the parsed document, so they are lost when the file is written.
  EXPECT_EQ(read_file(ini).find("gone on save"), std::string::npos);

  const AppSettings back = load_app_settings(ini, default_output, Language::en);
  EXPECT_EQ(back.fps_mode, -2);
  // Saving does not check the typed "abc"; the default takes its place when the file is loaded.
  EXPECT_EQ(back.frame_interval_value, "1");
  EXPECT_TRUE(back.remove_duplicates_var);
}

TEST_F(SettingsFixture, ImageSequenceModeSavesTheMediaFrameRates) {
  AppSettings live;
  live.gif_fps_mode = "custom";
  live.gif_fps_value = 24;
  live.webp_fps_mode = "custom";
  MediaFpsSettings media;
  media.gif_fps_value = 12;
  // With an image sequence open, the live frame rate belongs to that sequence. The rates kept for
  // media are stored instead: 12 here, not the live 24.
  ASSERT_TRUE(save_app_settings(ini, live, {Language::en, InputMode::images, media}));
  AppSettings back = load_app_settings(ini, default_output, Language::en);
  EXPECT_EQ(back.gif_fps_mode, "auto");
  EXPECT_EQ(back.gif_fps_value, 12);
  EXPECT_EQ(back.webp_fps_mode, "auto");

  // Without kept media rates the live value of 24 is stored, but the mode still becomes auto.
  ASSERT_TRUE(save_app_settings(ini, live, {Language::en, InputMode::images, std::nullopt}));
  back = load_app_settings(ini, default_output, Language::en);
  EXPECT_EQ(back.gif_fps_value, 24);
  EXPECT_EQ(back.gif_fps_mode, "auto");

  // In media mode the live settings are the right ones, so the custom mode is stored even though
  // media rates are passed.
  ASSERT_TRUE(save_app_settings(ini, live, {Language::en, InputMode::media, media}));
  EXPECT_EQ(load_app_settings(ini, default_output, Language::en).gif_fps_mode, "custom");
}

TEST_F(SettingsFixture, UnwritableLocationFailsQuietly) {
  // A regular file where the folder should be: no process, root included, can write there.
  write_file(dir / "blocker", "");
  const fs::path blocked = dir / "blocker" / "settings.ini";
  EXPECT_FALSE(save_app_settings(blocked, AppSettings{}, {}));
  // The failed write does not reach the caller: the detected language is returned all the same.
  EXPECT_EQ(load_language_setting(blocked), Language::en);
  EXPECT_FALSE(fs::exists(blocked));
}

TEST_F(SettingsFixture, FailedRenameLeavesNoTemporaryFile) {
  // Renaming the finished file over a folder fails at the last step.
  const fs::path target = dir / "settings-folder";
  fs::create_directories(target);
  EXPECT_FALSE(save_app_settings(target, AppSettings{}, {}));
  // The folder in the way must survive, and the loop below checks that the temporary file was
  // removed after the rename failed.
  EXPECT_TRUE(fs::is_directory(target));
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(ConfigReaders, NumberTextAndChoiceRules) {
  const auto doc = IniDocument::parse("[S]\na = 0300\nb = 3e2\nc = -0.5\nd = nan\ne = inf\nf = 1e400\n");
  ASSERT_TRUE(doc);
  const IniSection* s = doc->section("S");
  // A whole number is returned in plain form, so 0300 gives 300.
  EXPECT_EQ(_config_number_text(s, "a", "", NumberKind::integer, 1, std::nullopt), "300");
  // 3e2 equals 300 but is not written as a whole number, so the integer kind refuses it; the real
  // kind below accepts it and keeps the text.
  EXPECT_EQ(_config_number_text(s, "b", "x", NumberKind::integer, 1, std::nullopt), "x");
  EXPECT_EQ(_config_number_text(s, "b", "x", NumberKind::real, 1, std::nullopt), "3e2");
  // -0.5 is a valid number below the minimum of 0.0001. It is replaced by the fallback and not
  // raised to the minimum.
  EXPECT_EQ(_config_number_text(s, "c", "x", NumberKind::real, 0.0001, std::nullopt), "x");
  // None of the three is a finite number: 1e400 is beyond the range of a double, which ends near
  // 1.8e308.
  for (const char* key : {"d", "e", "f"})
    EXPECT_EQ(_config_number_text(s, key, "1", NumberKind::real, 0.0001, std::nullopt), "1") << key;
  EXPECT_EQ(_config_int(s, "a", 7, 0, 1000), 300);
  // A null section stands for one that the file does not have, and the reader then returns the
  // default.
  EXPECT_EQ(_config_int(nullptr, "a", 7, 0, 1000), 7);
  const std::string_view allowed[] = {"frame", "time"};
  EXPECT_EQ(_config_choice(nullptr, "x", allowed, "frame"), "frame");
}

TEST(AutoLabels, NormaliseAndDisplay) {
  EXPECT_EQ(_normalize_auto_setting(" AUTO ", Language::en), "auto");
  EXPECT_EQ(_normalize_auto_setting("自動", Language::en), "auto");
  EXPECT_EQ(_normalize_auto_setting("Auto", Language::en), "auto");
  // Empty text counts as auto too, whereas a number such as 128 passes through unchanged.
  EXPECT_EQ(_normalize_auto_setting("", Language::ja), "auto");
  EXPECT_EQ(_normalize_auto_setting("128", Language::ja), "128");
  EXPECT_EQ(_display_auto_setting("auto", Language::ja), "自動");
  // The display function accepts a label from the other language as well, so text already on
  // screen can be translated when the language changes.
  EXPECT_EQ(_display_auto_setting("自動", Language::en), "Auto");
  EXPECT_EQ(_display_auto_setting("64", Language::en), "64");
}

}  // namespace
}  // namespace vistrel
