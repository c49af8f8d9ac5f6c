/*
 * Checks the English message catalogue from two sides: its keys and placeholders against a
 * reference table, and its keys against those found in the program's sources. The source check
 * compiles nothing; it cuts each file into string literals and statement boundaries, picks the
 * literals shaped like keys and looks in the same statement for their Japanese text. Both read
 * files at run time, below VISTREL_TEST_DATA_DIR and VISTREL_SOURCE_DIR, so those paths must exist
 * when the tests run.
 */
#include "core/text/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

// Returns what stands between the braces with its format part, so {fps:.2f} gives "fps:.2f" and a
// changed precision counts as a difference. Being a set, it ignores order and repeats.
std::set<std::string> placeholders_of(std::string_view text) {
  static const std::regex placeholder(R"(\{([A-Za-z_][A-Za-z0-9_]*(?::[^}]*)?)\})");
  std::set<std::string> names;
  const std::string s(text);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), placeholder); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names;
}

// Reference: every message key with the placeholders its texts carry.
std::map<std::string, std::set<std::string>> expected_placeholders() {
  std::ifstream in(std::string(VISTREL_TEST_DATA_DIR) + "/catalogue_placeholders.tsv");
  std::map<std::string, std::set<std::string>> table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // A line is the key, a tab, then the placeholders parted by spaces. A key with nothing after
    // the tab gets an empty set.
    const auto tab = line.find('\t');
    std::set<std::string> names;
    std::istringstream words(line.substr(tab + 1));
    for (std::string w; words >> w;) names.insert(w);
    table[line.substr(0, tab)] = names;
  }
  return table;
}

TEST(Catalogue, HoldsExactlyTheKnownKeysWithTheirPlaceholders) {
  const auto expected = expected_placeholders();
  // A table that cannot be opened comes back empty; stopping here shows that cause before the
  // first entry is called unknown.
  ASSERT_FALSE(expected.empty());
  const auto catalogue = english_catalogue();
  // Equal sizes, no duplicates and no unknown key together prove that both sides hold the same
  // keys.
  EXPECT_EQ(catalogue.size(), expected.size());

  std::set<std::string_view> seen;
  for (const auto& entry : catalogue) {
    EXPECT_TRUE(seen.insert(entry.key).second) << "duplicate key " << entry.key;
    const auto it = expected.find(std::string(entry.key));
    ASSERT_NE(it, expected.end()) << "unknown key " << entry.key;
    EXPECT_EQ(placeholders_of(entry.text), it->second) << entry.key;
    EXPECT_FALSE(entry.text.empty()) << entry.key;
  }
}

// The code passes every text as its message key with the Japanese text
// beside it (English comes from the catalogue). A key's Japanese text is
// the nearest string literal in the same statement that is not itself a
// key: the next one, or for calls that give the text first, the one before.
struct SourceToken {
  bool is_literal = false;  // else a statement boundary: ; { }
  std::string text;
};

// Walks the code once and keeps only literals and the characters ; { }. Comments and raw strings
// are tested before plain quotes, so a quote inside them opens no literal. It relies on source
// that compiles: closing quotes and comment ends are taken as given.
std::vector<SourceToken> source_tokens(const std::string& code) {
  std::vector<SourceToken> tokens;
  // Whitespace and comments leave this set, so "a" "b" becomes one token "ab"; any other
  // character, such as the comma in "a", "b", clears it and keeps two.
  bool joinable = false;  // adjacent literals form one
  for (std::size_t i = 0; i < code.size();) {
    const char c = code[i];
    if (code.compare(i, 2, "//") == 0) {
      i = code.find('\n', i);
      if (i == std::string::npos) break;
    } else if (code.compare(i, 2, "/*") == 0) {
      i = code.find("*/", i) + 2;
    } else if (code.compare(i, 2, "R\"") == 0 && (i == 0 || !std::isalnum(static_cast<unsigned char>(code[i - 1])))) {
      const std::size_t open = code.find('(', i);
      // The characters between the quote and the parenthesis are the delimiter: R"x( ends only at
      // )x followed by a quote.
      const std::string end = ")" + code.substr(i + 2, open - i - 2) + "\"";
      const std::size_t close = code.find(end, open);
      tokens.push_back({true, code.substr(open + 1, close - open - 1)});
      i = close + end.size();
      joinable = false;
    } else if (c == '\'' && i > 0 && std::isalnum(static_cast<unsigned char>(code[i - 1]))) {
      ++i;  // a digit separator
    } else if (c == '\'') {
      // Character literals must be skipped, or '"' would open a string. A backslash advances two
      // places, so the escaped quote in '\'' does not end the literal early.
      for (++i; code[i] != '\''; i += code[i] == '\\' ? 2 : 1) {}
      ++i;
    } else if (c == '"') {
      std::string text;
      for (++i; code[i] != '"'; ++i) {
        // Escapes are kept as written, backslash included, and the character after one is copied
        // unseen, so \" does not close the literal.
        if (code[i] == '\\') text += code[i++];
        text += code[i];
      }
      ++i;
      if (joinable) tokens.back().text += text;
      else tokens.push_back({true, text});
      joinable = true;
    } else {
      if (c == ';' || c == '{' || c == '}') tokens.push_back({false, std::string(1, c)});
      if (!std::isspace(static_cast<unsigned char>(c))) joinable = false;
      ++i;
    }
  }
  return tokens;
}

bool has_non_ascii(const std::string& text) {
  // The bytes of Japanese text in UTF-8 are above 0x7F. Where char is signed they would be
  // negative, and without the cast the comparison would never hold.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

TEST(Catalogue, EveryKeyTheCodeUsesHasAJapaneseAndAnEnglishText) {
  std::map<std::string, std::string> english;
  for (const auto& entry : english_catalogue()) english[std::string(entry.key)] = std::string(entry.text);
  std::set<std::string> prefixes;
  for (const auto& [key, text] : english) prefixes.insert(key.substr(0, key.find('.')));
  std::string alternatives;
  for (const auto& prefix : prefixes) alternatives += (alternatives.empty() ? "" : "|") + prefix;
  // Built from the catalogue's own prefixes: log.no_such_key has the shape of a key because "log"
  // is a prefix, while dotted strings with other beginnings are left alone.
  const std::regex key_like("^(" + alternatives + R"()\.[a-z0-9_]+(\.[a-z0-9_]+)*$)");
  const std::regex file_name(R"(.*\.(ico|png|svg|ini|txt|json)$)");

  std::set<std::string> used;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(VISTREL_SOURCE_DIR)) {
    const auto extension = entry.path().extension();
    if ((extension != ".cpp" && extension != ".h") || entry.path().filename() == "catalogue_en.cpp") continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<SourceToken> tokens = source_tokens(std::string(std::istreambuf_iterator<char>(in), {}));
    const auto is_key = [&](std::size_t i) { return tokens[i].is_literal && std::regex_match(tokens[i].text, key_like); };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (!is_key(i)) continue;
      const std::string& key = tokens[i].text;
      const std::string where = entry.path().filename().string() + ": " + key;
      if (!english.count(key)) {
        // A file name such as app.ico also has the shape of a key, so it may lack an English text.
        EXPECT_TRUE(std::regex_match(key, file_name)) << where << " has no English text";
        continue;
      }
      used.insert(key);
      std::optional<std::string> japanese;
      // Looks forward first. A boundary token ends the search, so a text from the next statement
      // is never taken.
      for (std::size_t j = i + 1; !japanese && j < tokens.size() && tokens[j].is_literal; ++j)
        if (!is_key(j)) japanese = tokens[j].text;
      // j is compared before it is lowered, so the search starts at i - 1 and ends after index 0
      // without the unsigned index wrapping.
      for (std::size_t j = i; !japanese && j-- > 0 && tokens[j].is_literal;)
        if (!is_key(j)) japanese = tokens[j].text;
      // Must stop the test, since the check below dereferences the text.
      ASSERT_TRUE(japanese) << where << " is passed without a Japanese text";
      // A text without Japanese letters is one that both languages share ("OK", "JPG").
      EXPECT_TRUE(has_non_ascii(*japanese) || english[key].starts_with(*japanese))
          << where << " is passed with \"" << *japanese << "\", which is neither Japanese nor its English text";
    }
  }
  // A wrong source directory shows up here as a low count, not just as a long list of unused keys.
  EXPECT_GT(files, 100u);
  // Keys of the catalogue that nothing shows today (a GIF without frames is
  // refused before its frame count is asked for); once used they need a
  // Japanese text like every other.
  std::set<std::string> unused;
  for (const auto& [key, text] : english)
    if (!used.count(key)) unused.insert(key);
  // The set is exact: a key that loses its last use fails here, and so does one of these two once
  // it is used.
  EXPECT_EQ(unused, (std::set<std::string>{"label.unknown", "log.gif_no_frame_info"}));
}

TEST(Catalogue, LooksUpTextsAndKeepsLineBreaksAndQuotes) {
  EXPECT_EQ(english_text("app.window_title"), "Vistrel v{version}");
  // Lookup fills nothing in: placeholders and the leading line break come back as stored.
  EXPECT_EQ(english_text("log.video_processing_header"), "\n{separator}\nProcessing: {name}\n{separator}");
  EXPECT_EQ(english_text("hint.drag_drop_alt"),
            "Use \"Add Videos\" or \"Add Images\" to choose files or drop a folder");
  // An unknown key gives nullopt, which callers can tell from an empty text.
  EXPECT_EQ(english_text("no.such.key"), std::nullopt);
}

}  // namespace
}  // namespace vistrel
