// How the core tells the user what it is doing. The core never touches a
// widget: it calls a Reporter, which the window implements over the UI
// dispatch queue, the command-line tool on the terminal, and tests as a recorder.
//
// Every call is safe from any thread and returns without waiting unless it
// says otherwise. Texts are given as a message key, the Japanese default text
// and named values; the reporter's language decides what is shown.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/text_value.h"
#include "core/text/tr.h"

namespace vistrel {

struct InputMetadata;

enum class MessageBoxKind { info, warning, error };

class Reporter {
 public:
  explicit Reporter(Translator translator) : translator_(translator) {}
  virtual ~Reporter() = default;
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  const Translator& translator() const { return translator_; }
  std::string tr(std::string_view key, std::string_view default_text, const TextArgs& args = {}) const {
    return translator_.tr(key, default_text, args);
  }

  // Determinate progress; a missing value or maximum is left as it is.
  virtual void _set_progress(std::optional<double> value, std::optional<double> maximum = std::nullopt) = 0;
  // Busy animation on (maximum 100 unless given, value 0) or off (determinate
  // again, with value and maximum where given). Waits for the window when asked.
  virtual void _set_progress_indeterminate(bool active, std::optional<double> value = std::nullopt,
                                           std::optional<double> maximum = std::nullopt, int interval_ms = 50,
                                           bool wait = false) = 0;
  // The step-level status line, as plain text.
  virtual void _set_status_label_text(std::string text = {}) = 0;
  // The run-level and the step-level status lines, translated in the calling thread.
  virtual void set_overall_status(std::string_view key, std::string_view default_text, const TextArgs& args = {}) = 0;
  virtual void set_status_message(std::string_view key, std::string_view default_text, const TextArgs& args = {}) = 0;
  // One line of the processing log. With a key the line is the key's text
  // (the message being the default); without one the message is filled with
  // the named values, or kept unchanged when that fails.
  virtual void log_result(std::string_view message, std::optional<std::string_view> key = std::nullopt,
                          const TextArgs& args = {}) = 0;
  void log_message(std::string_view key, std::string_view default_text, const TextArgs& args = {}) {
    log_result(default_text, key, args);
  }
  // Modal boxes with one OK button; they wait until closed and always answer "ok".
  std::string messagebox_info(std::string_view title_key, std::string_view message_key,
                              std::string_view default_title, std::string_view default_message,
                              const TextArgs& args = {}) {
    show_message_box(MessageBoxKind::info, title_key, message_key, default_title, default_message, args);
    return "ok";
  }
  std::string messagebox_warning(std::string_view title_key, std::string_view message_key,
                                 std::string_view default_title, std::string_view default_message,
                                 const TextArgs& args = {}) {
    show_message_box(MessageBoxKind::warning, title_key, message_key, default_title, default_message, args);
    return "ok";
  }
  std::string messagebox_error(std::string_view title_key, std::string_view message_key,
                               std::string_view default_title, std::string_view default_message,
                               const TextArgs& args = {}) {
    show_message_box(MessageBoxKind::error, title_key, message_key, default_title, default_message, args);
    return "ok";
  }

  // The end-of-run dialog with the run's summary; waits until it is closed.
  virtual void show_completion_dialog(const std::string& message) = 0;
  // Whether the user has a log to look at for the details; the end-of-run
  // message points to it only then.
  virtual bool keeps_a_log() const { return true; }
  // The pause in which the user may edit an input's intermediate frames in
  // `output_folder`; returns when the user continues (or the window is gone).
  virtual void prompt_intermediate_edit(const std::filesystem::path& output_folder) = 0;
  // The file an input produced, for the output result pane; reporters
  // without such a pane ignore it.
  virtual void show_output_result(const std::filesystem::path& /*file*/, const InputMetadata& /*record*/,
                                  int /*output_count*/) {}

  // The text of one log line, as log_result describes it.
  std::string log_line_text(std::string_view message, std::optional<std::string_view> key,
                            const TextArgs& args) const {
    return key ? tr(*key, message, args) : fill_or_keep(message, args);
  }

 private:
  // What the three message-box calls share: a reporter shows every kind of
  // box one way, with the kind's icon or label.
  virtual void show_message_box(MessageBoxKind kind, std::string_view title_key, std::string_view message_key,
                                std::string_view default_title, std::string_view default_message,
                                const TextArgs& args) = 0;

  Translator translator_;
};

}  // namespace vistrel
