#include "core/platform/variable_expansion.h"

#include <gtest/gtest.h>

#include "support/env_guard.h"

namespace vistrel::platform {
namespace {

using testing::EnvGuard;

// Both platforms' spellings, read on any machine.
TEST(VariableExpansion, ReferencesAndWhatStaysAsWritten) {
  EnvGuard env;
  env.set("VX_DIR", "/data").set("VX_DOLLAR", "$VX_DIR").set("VX_PERCENT", "%VX_DIR%").set("VX_UNSET", std::nullopt);
  const struct {
    const char* text;
    const char* dollar;   // as POSIX systems expand it
    const char* percent;  // as Windows expands it
  } cases[] = {
      {"$VX_DIR/a", "/data/a", "/data/a"},
      {"${VX_DIR}b", "/datab", "/datab"},
      {"$VX_DIR-x/$VX_DIR", "/data-x//data", "/data-x//data"},
      {"%VX_DIR%\\a", "%VX_DIR%\\a", "/data\\a"},
      // Unset names, empty names and open references are kept.
      {"$VX_UNSET/${VX_UNSET}", "$VX_UNSET/${VX_UNSET}", "$VX_UNSET/${VX_UNSET}"},
      {"a$ ${} $", "a$ ${} $", "a$ ${} $"},
      {"${VX_DIR", "${VX_DIR", "${VX_DIR"},
      {"100% %% 5%", "100% %% 5%", "100% %% 5%"},
      // An unset %NAME% keeps its first percent only: the second may open a reference of its own.
      {"%VX_UNSET%VX_DIR%", "%VX_UNSET%VX_DIR%", "%VX_UNSET/data"},
      // A value is not expanded again.
      {"$VX_DOLLAR %VX_PERCENT%", "$VX_DIR %VX_PERCENT%", "$VX_DIR %VX_DIR%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expand_variables(c.text, VariableSyntax::dollar), c.dollar);
    EXPECT_EQ(expand_variables(c.text, VariableSyntax::dollar_and_percent), c.percent);
  }
}

}  // namespace
}  // namespace vistrel::platform
