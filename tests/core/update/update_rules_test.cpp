// The pure rules of the update subsystem: versions, sizes, safe names,
// time stamps and archive entry names.
#include <gtest/gtest.h>

#include "core/update/download_cache.h"
#include "core/update/server_text.h"
#include "core/update/update_signature.h"
#include "core/update/version_rule.h"
#include "core/update/zip_entry_names.h"

namespace vistrel::update {
namespace {

TEST(VersionRule, ComparesAsTheReleasesAreNumbered) {
  struct Case {
    const char* latest;
    const char* current;
    bool newer;
  };
  // With two parts, a two-digit minor is read digit by digit: 1.6 beats 1.50 because 6 is above 5.
  // Three digits stay whole, so 1.100 beats 1.99 with 100 against 9. If either side cannot be
  // read, the answer is "not newer", so a malformed version never leads to an offer. The last pair
  // has 20 digits, more than 64 bits can hold.
  const Case cases[] = {
      {"1.51", "1.50", true},   {"1.6", "1.50", true},     {"1.5", "1.50", false},  {"1.50", "1.50", false},
      {"1.49", "1.50", false},  {"1.100", "1.99", true},   {"1.99", "1.100", false}, {"1.50.2", "1.50", true},
      {"2", "1.99", true},      {" V1.51 ", "1.50", true}, {"vv1.51", "1.50", true}, {"1.5a", "1.50", false},
      {"1..5", "1.0", false},   {"", "1.0", false},        {"1.51", "x", false},     {"1.-5", "1.0", false},
      {"99999999999999999999999.0", "99999999999999999999998.0", true},
  };
  for (const Case& c : cases) EXPECT_EQ(_is_newer_version(c.latest, c.current), c.newer) << c.latest << " vs " << c.current;
}

TEST(VersionRule, ReadsTwoDigitMinorVersionsDigitByDigit) {
  EXPECT_EQ(_version_parts("1.50"), (std::vector<std::string>{"1", "5", "0"}));
  EXPECT_EQ(_version_parts("1.5"), (std::vector<std::string>{"1", "5"}));
  // A third part turns the digit rule off and 50 stays one number. Against 1.50, read as 1, 5, 0,
  // the 50 meets a 5, so 1.50.2 still counts as newer.
  EXPECT_EQ(_version_parts("1.50.2"), (std::vector<std::string>{"1", "50", "2"}));
  // Leading zeros go, so that parts kept as text can be compared as numbers of any length.
  EXPECT_EQ(_version_parts("007"), (std::vector<std::string>{"7"}));
  EXPECT_FALSE(_version_parts("1.5 beta"));
}

TEST(FormatBytes, UsesOneDecimalAboveBytes) {
  EXPECT_EQ(_format_bytes(0), "0 B");
  EXPECT_EQ(_format_bytes(512), "512 B");
  EXPECT_EQ(_format_bytes(1023), "1023 B");
  EXPECT_EQ(_format_bytes(1536), "1.5 KB");
  EXPECT_EQ(_format_bytes(1572864), "1.5 MB");
  EXPECT_EQ(_format_bytes(268435456), "256.0 MB");
  // GB is the largest unit, so 5 TB appears as 5 times 1024 GB.
  EXPECT_EQ(_format_bytes(5ull << 40), "5120.0 GB");
}

TEST(SafePathPart, KeepsLettersOfAnyScriptAndReplacesTheRest) {
  EXPECT_EQ(_safe_path_part("1.51"), "1.51");
  EXPECT_EQ(_safe_path_part("1.51/beta 2"), "1.51_beta_2");
  // Dots and underscores at the start do not survive, so no part can climb out of its folder.
  EXPECT_EQ(_safe_path_part("../../etc"), "etc");
  // Nothing is left after trimming, and the fallback keeps the folder name from having an empty
  // part.
  EXPECT_EQ(_safe_path_part("._."), "unknown");
  EXPECT_EQ(_safe_path_part(""), "unknown");
  EXPECT_EQ(_safe_path_part("版1.51"), "版1.51");
  EXPECT_EQ(_safe_path_part("a\\b:c"), "a_b_c");
}

TEST(CacheFolder, NamesVersionAndChecksumPrefix) {
  // Only the first 16 characters of the checksum are used, so the same version published with
  // other contents normally gets a folder of its own.
  EXPECT_EQ(_get_update_cache_dir("/c", "1.51", "0123456789abcdef0123").filename(), "vistrel-1.51-0123456789abcdef");
  // The slash has to be replaced before the name is put together, or the version would add a
  // folder level and filename() would return only its last piece.
  EXPECT_EQ(_get_update_cache_dir("/c", "1.51 rc/2", "").filename(), "vistrel-1.51_rc_2-unknown");
}

TEST(LocalIsoTime, RoundTripsAndRefusesOtherTexts) {
  const auto time = parse_local_iso("2026-12-14T16:20:03.512345");
  ASSERT_TRUE(time);
  EXPECT_EQ(local_iso_text(*time), "2026-12-14T16:20:03.512345");
  // The fraction is written only when there is one, so a whole second comes back without trailing
  // zeros.
  EXPECT_EQ(local_iso_text(*parse_local_iso("2026-12-14T16:20:03")), "2026-12-14T16:20:03");
  EXPECT_EQ(local_iso_text(*parse_local_iso("2026-12-14 16:20")), "2026-12-14T16:20:00");
  // A date or hour that does not exist is refused and not carried over into the next month or day.
  // The Z is refused because these stamps are local time.
  for (const char* bad : {"", "yesterday", "2026-02-31T00:00:00", "2026-12-14T25:00:00", "2026-12-14T16:20:03Z"})
    EXPECT_FALSE(parse_local_iso(bad)) << bad;
}

TEST(ZipEntryNames, RefusesEveryNameThatLeavesTheFolder) {
  struct Case {
    const char* name;
    const char* safe;  // nullptr: refused
  };
  // A ".." part is refused and not resolved, so even "a/.." fails, while "..a" is an ordinary
  // name. A backslash separates like a slash, and a colon refuses both drive letters and streams.
  // The name "." is accepted as an empty path, the folder itself. The literal with \x01 is split
  // because the b would otherwise be read as a further hex digit.
  const Case cases[] = {
      {"Vistrel.exe", "Vistrel.exe"},   {"app/Vistrel.exe", "app/Vistrel.exe"}, {"./a/./b", "a/b"},
      {"a//b/", "a/b"},                 {"a\\b.txt", "a/b.txt"},                {"..a/b", "..a/b"},
      {"../evil", nullptr},             {"a/../../evil", nullptr},              {"a/..", nullptr},
      {"/etc/passwd", nullptr},         {"\\Windows\\evil", nullptr},           {"..\\evil", nullptr},
      {"C:/evil", nullptr},             {"C:evil", nullptr},                    {"a/b:stream", nullptr},
      {"a\x01" "b", nullptr},           {".", ""},
  };
  for (const Case& c : cases) {
    const auto safe = safe_entry_path(c.name);
    if (c.safe) EXPECT_EQ(safe, std::optional<std::string>(c.safe)) << c.name;
    else EXPECT_FALSE(safe) << c.name;
  }
}

// Names that Windows takes for another file than the one the archive means
// refuse the archive on every system, since it is installed on Windows.
TEST(ZipEntryNames, RefusesNamesWindowsTakesForAnotherFile) {
  struct Case {
    const char* name;
    bool refused;
  };
  // Windows drops dots and spaces at the end of a name, so "Vistrel.exe." would open Vistrel.exe.
  // Device names count in any folder level and with any extension, and the superscript one in
  // "COM\xC2\xB9" counts as a digit. A tilde with digits is refused only where the name fits the
  // short 8.3 form: "notes~1.json" has a four-letter extension and passes.
  const Case cases[] = {
      {"Vistrel.exe.", true},        {"Vistrel.exe ", true},        {"lib./core.dll", true},
      {"lib /core.dll", true},       {"...", true},                 {"VISTRE~1.EXE", true},
      {"app/PROGRA~1/x.dll", true},  {"a~12", true},                {"CON", true},
      {"con.txt", true},             {"AUX", true},                 {"nul.tar.gz", true},
      {"NUL .txt", true},            {"COM1.dll", true},            {"lpt9", true},
      {"COM0", true},                {"COM\xC2\xB9.dll", true},     {"CONOUT$", true},
      {"lib/prn/readme.txt", true},
      // Names that only resemble them.
      {"Vistrel.exe", false},        {"console.txt", false},        {"COM10.dll", false},
      {"COMMENT.txt", false},        {"nullable.dll", false},       {"~temp.txt", false},
      {"notes~1.json", false},       {"Vistrel~Setup~Notes.txt", false}, {"con_fig/a.txt", false},
      {".hidden", false},            {"a. b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(!safe_entry_path(c.name).has_value(), c.refused) << c.name;
}

TEST(ServerText, ReachesAPersonWithoutControlCharacters) {
  using namespace std::string_literals;
  struct Case {
    std::string sent;
    const char* line;   // as one line: the terminal, a label, the log
    const char* lines;  // as several lines: the notes, an error box
  };
  // Only the control character itself is removed, so the rest of an escape sequence stays as
  // harmless visible text such as "[31m". On one line CR and LF each become a space, hence two
  // after the "a"; in several lines the pair becomes one line break. The s suffix keeps the text
  // after the NUL, which a plain literal would lose.
  const Case cases[] = {
      {"2026-06-20", "2026-06-20", "2026-06-20"},
      {"\x1b]0;owned\x07title", "]0;ownedtitle", "]0;ownedtitle"},   // window title
      {"\x1b[2J\x1b[31mred\x1b[0m", "[2J[31mred[0m", "[2J[31mred[0m"},  // clear screen, colours
      {"a\r\nb\rc\nd", "a  b c d", "a\nb\nc\nd"},                      // no line overwrites another
      {"tab\there", "tab here", "tab\there"},
      {"c1 \xc2\x9b" "31m", "c1 31m", "c1 31m"},                           // the 8-bit escape, as UTF-8
      {"raw \x9b" "31m", "raw \xEF\xBF\xBD" "31m", "raw \xEF\xBF\xBD" "31m"},  // and as a stray byte
      {"nul\0" "del\x7f"s, "nuldel", "nuldel"},
      {"一覧表 é", "一覧表 é", "一覧表 é"},
      // Invisible characters that reorder or hide text: a right-to-left
      // override that makes "exe.txt" read as "txt.exe", isolates, marks,
      // zero-width characters inside a word and a byte-order mark.
      {"Vistrel\u202Etxt.exe", "Vistreltxt.exe", "Vistreltxt.exe"},
      {"a\u2066b\u2069c\u202Ad\u202Ce\u200Ef\u200Fg\u061Ch", "abcdefgh", "abcdefgh"},
      {"pay\u200Bpal\u200C.\u200Dcom\u2060\uFEFF", "paypal.com", "paypal.com"},
      {"שלום עולם", "שלום עולם", "שלום עולם"},  // right-to-left letters themselves stay
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printable_line(c.sent), c.line) << c.sent;
    EXPECT_EQ(printable_text(c.sent), c.lines) << c.sent;
  }
}

// The spaces and the v are dropped and the checksum is put in small letters before signing, so
// different spellings of one release give the same bytes. The final line break belongs to the
// message.
TEST(UpdateSignature, SignsTheVersionSizeAndChecksumInOneFixedForm) {
  // The form makers sign with; changing it breaks every signed release.
  EXPECT_EQ(signed_update_message(" v1.51 ", 123456, "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789"),
            "vistrel-update-signature-v1\nversion=1.51\nsize=123456\n"
            "sha256=abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789\n");
  const std::string key(64, '0');
  // An absent signature has its own result, so a caller can tell an unsigned release from one
  // whose signature does not hold.
  EXPECT_EQ(check_update_signature(key, "", "m"), SignatureCheck::missing);
  // The first has the wrong length, the second the right length but no hex digits.
  for (const std::string& bad : {std::string("zz"), std::string(128, 'g'), std::string(128, '0')})
    EXPECT_EQ(check_update_signature(key, bad, "m"), SignatureCheck::invalid) << bad;
  // A key of the wrong form gives the same result as a bad signature and does not throw.
  EXPECT_EQ(check_update_signature("short", std::string(128, '0'), "m"), SignatureCheck::invalid);
}

TEST(ZipEntryNames, DecodesNamesWithoutTheUtf8FlagAsCodePage932) {
  EXPECT_EQ(decode_entry_name("\x83\x65\x83\x58\x83\x67.txt", false), "テスト.txt");
  EXPECT_EQ(decode_entry_name("テスト.txt", true), "テスト.txt");
  // With the flag set, bytes that are not UTF-8 give no name at all, whereas text for display has
  // a replacement character put in.
  EXPECT_FALSE(decode_entry_name("\xff\xfe", true));
}

}  // namespace
}  // namespace vistrel::update
