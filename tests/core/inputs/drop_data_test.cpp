#include "core/inputs/drop_data.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

using Paths = std::vector<std::string>;

TEST(DropData, BracesQuotesAndPlainRuns) {
  struct Case {
    std::string data;
    Paths paths;
  };
  const Case cases[] = {
      {"{C:/My Clips/a b.mp4} C:/x.mov", {"C:/My Clips/a b.mp4", "C:/x.mov"}},
      {"\"/home/u/my file.png\"  /tmp/b.png\n/tmp/c.png", {"/home/u/my file.png", "/tmp/b.png", "/tmp/c.png"}},
      {"", {}},
      {" \t\n ", {}},
      // Empty braces or quotes form no group: they are part of a plain run.
      {"{} a \"\"b", {"{}", "a", "\"\"b"}},
      // An unclosed brace is plain text up to the next blank.
      {"{a b", {"{a", "b"}},
      // A run that starts plainly keeps its braces.
      {"x{y z}", {"x{y", "z}"}},
      // The ideographic space separates paths as well.
      {"/a/画像.png\u3000/b/c.png", {"/a/画像.png", "/b/c.png"}},
      {"{/a/x}{/b/y}", {"/a/x", "/b/y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_drop_data(c.data), c.paths) << c.data;
}

}  // namespace
}  // namespace vistrel
