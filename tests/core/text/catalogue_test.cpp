#include "core/text/catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace vistrel {
namespace {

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
  ASSERT_FALSE(expected.empty());
  const auto catalogue = english_catalogue();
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

TEST(Catalogue, LooksUpTextsAndKeepsLineBreaksAndQuotes) {
  EXPECT_EQ(english_text("app.window_title"), "Vistrel v{version}");
  EXPECT_EQ(english_text("log.video_processing_header"), "\n{separator}\nProcessing: {name}\n{separator}");
  EXPECT_EQ(english_text("hint.drag_drop_alt"),
            "Use \"Add Videos\" or \"Add Images\" to choose files or drop a folder");
  EXPECT_EQ(english_text("no.such.key"), std::nullopt);
}

}  // namespace
}  // namespace vistrel
