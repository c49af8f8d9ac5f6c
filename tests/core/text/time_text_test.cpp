/*
 * Checks the two directions between typed times and seconds: parse_time_text reads plain seconds
 * or clock forms, and format_time_text writes h:mm:ss.mmm. The last loop feeds the writer's output
 * back to the parser, so the two must agree on the form.
 */
#include "core/text/time_text.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(TimeText, ReadsSecondsAndClockForms) {
  const std::pair<const char*, double> good[] = {
      {"12", 12.0},           {"12.5", 12.5},      {" 0.25 ", 0.25},     {"0", 0.0},
      {"1:02", 62.0},         {"1:02.5", 62.5},    {"0:04:00.000", 240.0}, {"1:00:00", 3600.0},
      {"90", 90.0},           {"75:00", 4500.0},   {"999:59:59.999", MAX_TIME_SECONDS},
  };
  for (const auto& [text, seconds] : good) EXPECT_EQ(parse_time_text(text), seconds) << text;
  // A leading field may exceed 59 ("75:00" is 4500 s), but a field after a colon may not, so
  // "1:60" fails.
  const char* bad[] = {"", "-1", "1e3", "abc", "1:60", "1:60:00", "1:2:3:4", ":30", "1:", "1.", ".5", "1:-5",
                       "1000:00:00", "+5", "1,5", "0x10", "nan", "inf"};
  for (const char* text : bad) EXPECT_FALSE(parse_time_text(text)) << text;
}

TEST(TimeText, WritesClockFormToTheMillisecond) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0:00:00.000"}, {240.0, "0:04:00.000"}, {62.5, "0:01:02.500"},
      {3723.0004, "1:02:03.000"}, {59.9996, "0:01:00.000"}, {-3.0, "0:00:00.000"},
  };
  // Rounding comes before the split into fields: 59.9996 becomes 60.000 and carries into the
  // minute.
  for (const auto& [seconds, text] : cases) EXPECT_EQ(format_time_text(seconds), text) << seconds;
  for (double seconds : {0.0, 1.5, 61.25, 3599.999, 36000.5}) EXPECT_EQ(parse_time_text(format_time_text(seconds)), seconds);
}

}  // namespace
}  // namespace vistrel
