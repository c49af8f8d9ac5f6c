// A Reporter that records every call, for tests that check what the core reported.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatch/reporter.h"

namespace vistrel::testing {

// Turns the overridden reporting calls into events on one list, so a test can run the core and
// then check what was reported and in which order. The overrides pack their differing arguments
// into the same few fields and hand the event to add(), which appends it under a mutex. Reading
// goes the other way: events() copies the list under that mutex, and the filtering methods work on
// such a copy. Two optional callbacks let a test act in the middle of a run, once the triggering
// event is stored.
struct ReportEvent {
  enum class Kind { progress, progress_busy, status_text, overall_status, status, log, box_info, box_warning,
                    box_error, completion_dialog, output_result, intermediate_edit };
  Kind kind;
  std::string key;   // message key (empty when the call had none)
  std::string text;  // the text as it would be shown
  TextArgs args;
  std::optional<double> value;
  std::optional<double> maximum;
};

class RecordingReporter : public Reporter {
 public:
  explicit RecordingReporter(Language language = Language::en) : Reporter(Translator(language)) {}

  void _set_progress(std::optional<double> value, std::optional<double> maximum) override {
    add({ReportEvent::Kind::progress, "", "", {}, value, maximum});
  }
  void _set_progress_indeterminate(bool active, std::optional<double> value, std::optional<double> maximum, int,
                                   bool) override {
    // The on/off state travels in the key field, so a test compares key with "on" or "off"; the
    // last two arguments are not recorded.
    add({ReportEvent::Kind::progress_busy, active ? "on" : "off", "", {}, value, maximum});
  }
  void _set_status_label_text(std::string text) override {
    add({ReportEvent::Kind::status_text, "", std::move(text), {}, {}, {}});
  }
  void set_overall_status(std::string_view key, std::string_view default_text, const TextArgs& args) override {
    add({ReportEvent::Kind::overall_status, std::string(key), tr(key, default_text, args), args, {}, {}});
  }
  void set_status_message(std::string_view key, std::string_view default_text, const TextArgs& args) override {
    add({ReportEvent::Kind::status, std::string(key), tr(key, default_text, args), args, {}, {}});
  }
  void log_result(std::string_view message, std::optional<std::string_view> key, const TextArgs& args) override {
    add({ReportEvent::Kind::log, key ? std::string(*key) : std::string(), log_line_text(message, key, args), args,
         {}, {}});
    // Runs after add() has released the mutex, so the callback may itself call events() or
    // logged() and will find this line there. A line without a key is recorded with an empty key
    // and skips the callback.
    if (on_log && key) on_log(*key);
  }

  void show_completion_dialog(const std::string& message) override {
    add({ReportEvent::Kind::completion_dialog, "", message, {}, {}, {}});
  }
  void prompt_intermediate_edit(const std::filesystem::path& output_folder) override {
    add({ReportEvent::Kind::intermediate_edit, "", output_folder.string(), {}, {}, {}});
    if (on_intermediate_edit) on_intermediate_edit(output_folder);
  }
  // What the "user" does to the frames while the pause is shown.
  std::function<void(const std::filesystem::path&)> on_intermediate_edit;
  // Called on the logging thread after each keyed log line is recorded.
  std::function<void(std::string_view key)> on_log;

  void show_output_result(const std::filesystem::path& file, const InputMetadata&, int output_count) override {
    // The count is stored in value as a double, so 3 outputs read back as 3.0.
    add({ReportEvent::Kind::output_result, "", file.string(), {}, static_cast<double>(output_count), {}});
  }

  std::vector<ReportEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Keys of the log lines, in order.
  std::vector<std::string> log_keys() const {
    std::vector<std::string> keys;
    // The loop walks one snapshot, which lives until the loop ends, so lines logged meanwhile
    // cannot invalidate it. Lines without a key give empty strings.
    for (const auto& e : events())
      if (e.kind == ReportEvent::Kind::log) keys.push_back(e.key);
    return keys;
  }
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    for (const auto& e : events())
      if (e.kind == ReportEvent::Kind::log) lines.push_back(e.text);
    return lines;
  }
  std::vector<ReportEvent> of_kind(ReportEvent::Kind kind) const {
    std::vector<ReportEvent> found;
    for (const auto& e : events())
      if (e.kind == kind) found.push_back(e);
    return found;
  }
  bool logged(std::string_view key) const {
    for (const auto& k : log_keys())
      if (k == key) return true;
    return false;
  }
  // Forgets what was reported, for a table of cases on one reporter.
  void clear() {
    // Only the events go; the callbacks stay set.
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  void show_message_box(MessageBoxKind kind, std::string_view title_key, std::string_view message_key,
                        std::string_view title, std::string_view message, const TextArgs& args) override {
    // Any kind other than info or warning is recorded as box_error.
    const auto event_kind = kind == MessageBoxKind::info      ? ReportEvent::Kind::box_info
                            : kind == MessageBoxKind::warning ? ReportEvent::Kind::box_warning
                                                              : ReportEvent::Kind::box_error;
    // Title and message share one event, joined by a bar: keys "a" and "b" are stored as "a|b",
    // and the translated texts likewise.
    add({event_kind, std::string(title_key) + "|" + std::string(message_key),
         tr(title_key, title, args) + "|" + tr(message_key, message, args), args, {}, {}});
  }
  void add(ReportEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }

  // Mutable because the const readers lock it too.
  mutable std::mutex mutex_;
  std::vector<ReportEvent> events_;
};

}  // namespace vistrel::testing
