/*
 * Runs table cases through detect_default_language and parse_language. Detection reads the
 * environment and finds Japanese from a locale name such as ja_JP.UTF-8, with English as the
 * answer when no variable gives Japanese; parsing takes a bare code and gives nullopt for other
 * text.
 */
#include "core/text/language.h"

#include <gtest/gtest.h>

#include <clocale>

#include "support/env_guard.h"

namespace vistrel {
namespace {

using testing::EnvGuard;

struct EnvCase {
  std::optional<std::string> language, lc_all, lc_messages, lang;
  Language expected;
};

TEST(DetectDefaultLanguage, FirstJapaneseVariableWins) {
  std::setlocale(LC_ALL, "C");
  const EnvCase cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, "ja_JP.UTF-8", Language::ja},
      {std::nullopt, std::nullopt, std::nullopt, "JA", Language::ja},
      {"ja", std::nullopt, std::nullopt, "en_US.UTF-8", Language::ja},
      {std::nullopt, std::nullopt, "ja_JP", "C", Language::ja},
      {"de:en", "fr_FR.UTF-8", std::nullopt, "en_GB.UTF-8", Language::en},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, Language::en},
      {std::nullopt, std::nullopt, std::nullopt, "j", Language::en},
  };
  for (const auto& c : cases) {
    EnvGuard env;
    // LC_CTYPE has no column in the table, so it is nullopt for each row; a value from the machine
    // running the test must not decide a case.
    env.set("LANGUAGE", c.language).set("LC_ALL", c.lc_all).set("LC_MESSAGES", c.lc_messages)
        .set("LANG", c.lang).set("LC_CTYPE", std::nullopt);
    EXPECT_EQ(detect_default_language(), c.expected) << c.lang.value_or("(unset)");
  }
}

TEST(ParseLanguage, AcceptsOnlyTheTwoCodes) {
  EXPECT_EQ(parse_language("JA"), Language::ja);
  EXPECT_EQ(parse_language(" en "), Language::en);
  // Beginning with a code is not enough here, unlike in detection, where ja_JP counts.
  EXPECT_EQ(parse_language("english"), std::nullopt);
  EXPECT_EQ(parse_language(""), std::nullopt);
}

}  // namespace
}  // namespace vistrel
