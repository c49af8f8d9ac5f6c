// The run's reporting on a terminal: log lines as the window's log shows them,
// a progress bar on stderr, boxes and the completion message as text.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/dispatch/reporter.h"

namespace vistrel::cli {

struct TerminalOptions {
  bool log_to_stderr = false;  // stdout carries the JSON summary
  bool quiet = false;
  bool progress_bar = false;   // only when stderr is a terminal
};

class TerminalReporter : public Reporter {
 public:
  TerminalReporter(Translator translator, TerminalOptions options);

  void _set_progress(std::optional<double> value, std::optional<double> maximum) override;
  void _set_progress_indeterminate(bool active, std::optional<double> value, std::optional<double> maximum,
                                   int interval_ms, bool wait) override;
  void _set_status_label_text(std::string text) override;
  void set_overall_status(std::string_view key, std::string_view default_text, const TextArgs& args) override;
  void set_status_message(std::string_view key, std::string_view default_text, const TextArgs& args) override;
  void log_result(std::string_view message, std::optional<std::string_view> key, const TextArgs& args) override;
  void show_completion_dialog(const std::string& message) override;
  bool keeps_a_log() const override { return false; }
  // Waits for Enter on the terminal.
  void prompt_intermediate_edit(const std::filesystem::path& output_folder) override;

  // Removes the progress bar line before the program ends.
  void finish();
  // Why the log's stream first refused a line (errno); 0 while it took them all.
  int log_write_error() const { return log_write_error_; }

 private:
  // "Title: message" on stderr; information boxes are left out when quiet.
  void show_message_box(MessageBoxKind kind, std::string_view title_key, std::string_view message_key,
                        std::string_view default_title, std::string_view default_message,
                        const TextArgs& args) override;
  // Both under mutex_.
  void clear_bar();
  void draw_bar(bool force);

  TerminalOptions options_;
  std::FILE* log_stream_;
  std::mutex mutex_;
  double maximum_ = 100.0;
  double value_ = 0.0;
  bool busy_ = false;
  std::string overall_;
  std::string step_;
  bool bar_visible_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
  int log_write_error_ = 0;
};

}  // namespace vistrel::cli
