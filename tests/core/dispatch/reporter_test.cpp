/*
 * Tests how a reporter turns a message key, a fallback text and named values into log lines. A
 * known key gives the text of the reporter's language; otherwise the given text is used and its
 * placeholders are filled.
 */
#include "core/dispatch/reporter.h"

#include <gtest/gtest.h>

#include "support/recording_reporter.h"

namespace vistrel {
namespace {

TEST(Reporter, LogLinesFollowTheKeyOrFillTheMessage) {
  testing::RecordingReporter en(Language::en);
  Reporter& reporter = en;  // the core calls through the interface and its defaults
  reporter.log_message("log.process_aborted", "処理を中断しました");
  reporter.log_message("log.not_in_catalogue", "{n}個", {{"n", 2}});
  // There is no value for b, so even {a} stays as written: a text is filled completely or not at
  // all.
  reporter.log_result("{a} vs {b}", std::nullopt, {{"a", 1}});   // cannot fill: unchanged
  reporter.log_result("{a} done", std::nullopt, {{"a", 1}});
  reporter.log_result("{kept}");                                 // no values: unchanged
  EXPECT_EQ(en.log_lines(), (std::vector<std::string>{"Processing interrupted.", "2個", "{a} vs {b}", "1 done",
                                                      "{kept}"}));
  EXPECT_EQ(en.log_keys()[0], "log.process_aborted");

  testing::RecordingReporter ja(Language::ja);
  ja.log_message("log.process_aborted", "処理を中断しました");
  EXPECT_EQ(ja.log_lines(), (std::vector<std::string>{"処理を中断しました"}));
}

}  // namespace
}  // namespace vistrel
