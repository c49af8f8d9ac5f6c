// The window's Reporter: every call goes through the UI dispatch queue to the
// status lines, the progress bar, the processing log and message boxes. Safe
// from any thread; on the UI thread it acts at once.
#pragma once

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <functional>
#include <memory>

#include "core/dispatch/reporter.h"
#include "core/dispatch/ui_dispatch_queue.h"
#include "core/preview/output_result_inspection.h"
#include "gui/widgets/progress_bar.h"

namespace vistrel::gui {

// The widgets of the run's section. Start and Stop are the run controller's
// alone; the reporting calls reach the others, and a widget that does not
// exist (yet) makes its calls do nothing.
struct ReportingWidgets {
  QPointer<QMainWindow> root;
  QPointer<RunProgressBar> progress;
  QPointer<QPushButton> extract_button;
  QPointer<QPushButton> stop_button;
  QPointer<QLabel> overall_status_label;
  QPointer<QLabel> status_label;
  QPointer<QPlainTextEdit> result_text;
};

class UiReporter : public Reporter {
 public:
  UiReporter(Translator translator, std::shared_ptr<UiDispatchQueue> queue);

  void attach(const ReportingWidgets& widgets) { widgets_ = widgets; }
  const ReportingWidgets& widgets() const { return widgets_; }

  void _set_progress(std::optional<double> value, std::optional<double> maximum) override;
  void _set_progress_indeterminate(bool active, std::optional<double> value, std::optional<double> maximum,
                                   int interval_ms, bool wait) override;
  void _set_status_label_text(std::string text) override;
  void set_overall_status(std::string_view key, std::string_view default_text, const TextArgs& args) override;
  void set_status_message(std::string_view key, std::string_view default_text, const TextArgs& args) override;
  void log_result(std::string_view message, std::optional<std::string_view> key, const TextArgs& args) override;

  void show_completion_dialog(const std::string& message) override;
  void prompt_intermediate_edit(const std::filesystem::path& output_folder) override;
  std::function<void(const std::filesystem::path&)> intermediate_edit_dialog;
  // Who shows the run's dialogs on the UI thread; the window sets them.
  std::function<void(const std::string&)> completion_dialog;

  // Inspects the file and reads its bytes on the calling (processing)
  // thread, then hands both to `output_result_display` on the UI thread
  // without waiting. A missing file changes nothing.
  void show_output_result(const std::filesystem::path& file, const InputMetadata& record,
                          int output_count) override;
  // Empties the output result pane on the UI thread (any thread).
  void _clear_output_result_preview();
  // The output result pane's side; the window sets them.
  std::function<void(PreparedOutputResult)> output_result_display;
  std::function<void()> output_result_clear;

  // Empties the processing log (UI thread).
  void clear_log();

 private:
  void show_message_box(MessageBoxKind kind, std::string_view title_key, std::string_view message_key,
                        std::string_view default_title, std::string_view default_message,
                        const TextArgs& args) override;
  void set_label(QPointer<QLabel> ReportingWidgets::*label, std::string text);

  std::shared_ptr<UiDispatchQueue> queue_;
  ReportingWidgets widgets_;
};

}  // namespace vistrel::gui
