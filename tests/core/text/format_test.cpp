/*
 * Checks text formatting in layers: shortest_real_text writes doubles, format_named fills named
 * placeholders, and tr picks the text for a language and fills it. format_named gives nullopt
 * instead of a half-filled text, and tr and fill_or_keep then show the text as written, so a wrong
 * placeholder or missing value never leaves the user without a message.
 */
#include "core/text/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/text/tr.h"

namespace vistrel {
namespace {

// One call of format_named; expected is nullopt where the text must be refused.
struct FillCase {
  const char* text;
  TextArgs args;
  std::optional<std::string> expected;
};

TEST(FormatNamed, FillsPlaceholdersOrRefuses) {
  // The argument's type shows in a plain {v}: -42 stays an integer, while the double 16.0 keeps
  // its decimal. An unused argument is accepted, a missing one is not, and {x:d} refuses 1.5
  // instead of cutting it to 1.
  const FillCase cases[] = {
      {"{current}/{total}", {{"current", 2}, {"total", 5}}, "2/5"},
      {"{fps:.2f} fps", {{"fps", 29.97002997}}, "29.97 fps"},
      {"{scale:.0f}%", {{"scale", 62.5}}, "62%"},  // half to even
      {"{scale:.0f}%", {{"scale", 63.5}}, "64%"},
      {"{size:.2f} MB", {{"size", 1.005}}, "1.00 MB"},  // 1.005 is stored just below 1.005
      {"{seconds:.1f} s", {{"seconds", 3}}, "3.0 s"},   // whole numbers take real formats
      {"top {top:.1%}", {{"top", 0.125}}, "top 12.5%"},
      {"{v}", {{"v", 16.0}}, "16.0"},
      {"{v}", {{"v", 29.97}}, "29.97"},
      {"{v}", {{"v", 0.1 + 0.2}}, "0.30000000000000004"},
      {"{v}", {{"v", -42}}, "-42"},
      {"{name}", {{"name", "clip.mp4"}}, "clip.mp4"},
      {"{{literal}} {x}", {{"x", 1}}, "{literal} 1"},
      {"same {x} twice {x}", {{"x", "a"}}, "same a twice a"},
      {"no placeholders", {{"unused", 1}}, "no placeholders"},
      // Failures: the caller shows the text unfilled.
      {"{missing}", {{"other", 1}}, std::nullopt},
      {"{open", {{"open", 1}}, std::nullopt},
      {"close}", {{"close", 1}}, std::nullopt},
      {"{}", {{"x", 1}}, std::nullopt},
      {"{x:.1f}", {{"x", "text"}}, std::nullopt},
      {"{x:>8}", {{"x", 1}}, std::nullopt},
      {"{x!r}", {{"x", 1}}, std::nullopt},
      {"{x:d}", {{"x", 1.5}}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_named(c.text, c.args), c.expected) << c.text;
  }
}

TEST(FormatNamed, ShortestRealsReadBackAndKeepADecimal) {
  // Plain notation is used for 1e15 and 0.0001, an exponent for 1e16 and 0.00001. Whole values in
  // plain notation get ".0", so they still read as reals.
  const std::pair<double, const char*> cases[] = {
      {0.5, "0.5"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {-2.25, "-2.25"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e300, "1e+300"},
      {0.0, "0.0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::nan(""), "nan"},
  };
  // Comparing texts also covers nan, which as a number is unequal even to itself.
  for (const auto& [value, text] : cases) EXPECT_EQ(shortest_real_text(value), text);
}

TEST(Tr, LooksUpEnglishAndKeepsTheCallersJapanese) {
  // In English the catalogue's text wins and the Japanese argument serves only as a fallback; in
  // Japanese that argument is the text itself.
  EXPECT_EQ(tr(Language::en, "status.overall_progress", "全体進捗: {current}/{total} ファイル処理中",
               {{"current", 2}, {"total", 5}}),
            "Processing overall: 2/5 file(s).");
  EXPECT_EQ(tr(Language::ja, "status.overall_progress", "全体進捗: {current}/{total} ファイル処理中",
               {{"current", 2}, {"total", 5}}),
            "全体進捗: 2/5 ファイル処理中");
  // The catalogue has this key, so the empty Japanese text is not needed. The % format multiplies
  // by 100: 0.125 becomes 12.5%.
  EXPECT_EQ(tr(Language::en, "log.letterbox_removed", "",
               {{"top", 0.125}, {"bottom", 0.125}, {"left", 0.0}, {"right", 0.0}}),
            "Removing letterbox bars (top 12.5%, bottom 12.5%, left 0.0%, right 0.0%).");
}

TEST(Tr, FallsBackWithoutFailing) {
  // A key the catalogue lacks shows the Japanese text, filled.
  EXPECT_EQ(tr(Language::en, "log.no_such_key", "{n}件", {{"n", 3}}), "3件");
  // No default: the key itself.
  EXPECT_EQ(tr(Language::en, "log.no_such_key", ""), "log.no_such_key");
  // A value missing: every placeholder stays as written.
  EXPECT_EQ(tr(Language::en, "status.overall_progress", "", {{"current", 2}}),
            "Processing overall: {current}/{total} file(s).");
  // No values at all: braces shown as written.
  EXPECT_EQ(tr(Language::en, "status.overall_progress", ""), "Processing overall: {current}/{total} file(s).");
  // The unclosed brace refuses the whole text, so even {a}, which has a value, stays unfilled.
  EXPECT_EQ(fill_or_keep("{a} and {b", {{"a", 1}}), "{a} and {b");
}

}  // namespace
}  // namespace vistrel
