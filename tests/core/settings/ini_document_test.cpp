/*
 * Parses small INI texts and checks the sections and keys that come out, the texts that are
 * refused, and the form serialize writes. One broken rule empties the whole result, so tests that
 * go on to read a document assert the parse first.
 */
#include "core/settings/ini_document.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(IniDocument, ReadsTheAcceptedForms) {
  // Mixes a byte order mark, CRLF, LF and lone CR line ends, both separators and stray spaces in
  // one text.
  const auto doc = IniDocument::parse(
      "\xEF\xBB\xBF# comment\r\n"
      "[Paths]\r\n"
      "OutputFolder = C:\\out\r\n"
      "  LastVideoDir:/home/u/videos  \r\n"
      "; another comment\n"
      "Empty =\n"
      "\n"
      "[Custom Section]\r"
      "Weird Key = a = b ; not a comment\r");
  ASSERT_TRUE(doc);
  const IniSection* paths = doc->section("Paths");
  ASSERT_NE(paths, nullptr);
  EXPECT_EQ(*paths->get("outputfolder"), "C:\\out");
  EXPECT_EQ(*paths->get("LASTVIDEODIR"), "/home/u/videos");
  EXPECT_EQ(*paths->get("Empty"), "");
  EXPECT_EQ(doc->section("paths"), nullptr);  // section names are exact
  // Only the first separator splits the line: key "Weird Key", value everything after the first
  // "=".
  EXPECT_EQ(*doc->section("Custom Section")->get("weird key"), "a = b ; not a comment");
}

TEST(IniDocument, RejectsTheWholeFileOnAnyBrokenRule) {
  const char* broken[] = {
      "[A]\nx = 1\n[A]\ny = 2\n",  // duplicate section
      "[A]\nKey = 1\nkey = 2\n",   // duplicate key (case-insensitive)
      "x = 1\n[A]\n",              // text before any section
      "[A]\njust words\n",         // no separator
      "[A]\n = value\n",           // empty key
      "[A]\nx = \xff\xfe\n",       // not UTF-8
      "[A]\nx = \xC0\xAF\n",       // overlong UTF-8
      "[]\n",                      // empty section name
  };
  for (const char* text : broken) EXPECT_FALSE(IniDocument::parse(text)) << text;
  // An empty text breaks no rule, so it parses.
  EXPECT_TRUE(IniDocument::parse(""));
}

TEST(IniDocument, WritesLowerCaseKeysSectionsInOrderAndDropsComments) {
  auto doc = IniDocument::parse("# note\n[Zeta]\nMixedCase = 1\n[Alpha]\nk = v\n");
  ASSERT_TRUE(doc);
  // The line break in the value must become a space; written raw, "y" would be a line without a
  // separator and the text would not parse again.
  doc->ensure_section("Alpha").set("NEW", "x\ny");
  doc->ensure_section("Beta").set("Key", "");
  // Alpha keeps its place because it already existed, while the new Beta goes last.
  EXPECT_EQ(doc->serialize(),
            "[Zeta]\nmixedcase = 1\n\n"
            "[Alpha]\nk = v\nnew = x y\n\n"
            "[Beta]\nkey = \n\n");
  // What is written reads back the same.
  const auto again = IniDocument::parse(doc->serialize());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->serialize(), doc->serialize());
}

}  // namespace
}  // namespace vistrel
