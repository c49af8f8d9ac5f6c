/*
 * Turns reporting calls, which may come from a processing thread, into callbacks on the UI
 * dispatch queue; clear_log alone goes to its widget directly. Widgets and window handlers are
 * looked up when a callback runs, and one that is missing at that moment is skipped. Arguments are
 * copied or translated before queuing, because a caller's string views may be gone by then.
 * Message boxes and the run's dialogs ask the queue to wait, the busy bar does so on request, and
 * the other calls do not.
 */
#include "gui/app/ui_reporter.h"

#include <QMessageBox>
#include <QScrollBar>
#include <QTextCursor>
#include <memory>

#include "gui/widgets/modal.h"
#include "gui/widgets/qt_text.h"

namespace vistrel::gui {

UiReporter::UiReporter(Translator translator, std::shared_ptr<UiDispatchQueue> queue)
    : Reporter(translator), queue_(std::move(queue)) {}

void UiReporter::_set_progress(std::optional<double> value, std::optional<double> maximum) {
  // The callback holds a plain this, so the reporter must outlive the entries that can still run;
  // the application object shuts the queue down before it destroys its parts.
  queue_->_dispatch_ui([this, value, maximum] {
    if (auto bar = widgets_.progress) bar->set_determinate(value, maximum);
  });
}

void UiReporter::_set_progress_indeterminate(bool active, std::optional<double> value,
                                             std::optional<double> maximum, int /*interval_ms*/, bool wait) {
  // Qt animates a busy bar at its own pace; the requested step interval has no counterpart.
  queue_->_dispatch_ui(
      [this, active, value, maximum] {
        auto bar = widgets_.progress;
        if (!bar) return;
        // A busy bar takes only the maximum; value counts just when active is false.
        if (active) bar->start_busy(maximum);
        else bar->set_determinate(value, maximum);
      },
      wait);
}

// Takes a pointer to member instead of the label itself, so the QPointer is read on the UI thread
// when the callback runs and a later attach still counts.
void UiReporter::set_label(QPointer<QLabel> ReportingWidgets::*label, std::string text) {
  queue_->_dispatch_ui([this, label, text = std::move(text)] {
    if (auto widget = widgets_.*label) widget->setText(qt_text(text));
  });
}

void UiReporter::_set_status_label_text(std::string text) {
  set_label(&ReportingWidgets::status_label, std::move(text));
}

void UiReporter::set_overall_status(std::string_view key, std::string_view default_text, const TextArgs& args) {
  set_label(&ReportingWidgets::overall_status_label, tr(key, default_text, args));
}

void UiReporter::set_status_message(std::string_view key, std::string_view default_text, const TextArgs& args) {
  set_label(&ReportingWidgets::status_label, tr(key, default_text, args));
}

void UiReporter::log_result(std::string_view message, std::optional<std::string_view> key, const TextArgs& args) {
  std::optional<std::string> owned_key = key ? std::optional<std::string>(std::string(*key)) : std::nullopt;
  queue_->_dispatch_ui([this, message = std::string(message), owned_key, args] {
    auto log = widgets_.result_text;
    if (!log) return;
    const std::string line =
        log_line_text(message, owned_key ? std::optional<std::string_view>(*owned_key) : std::nullopt, args);
    // A cursor of its own appends at the end of the document wherever the user's cursor stands.
    QTextCursor cursor(log->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(qt_text(line) + QLatin1Char('\n'));
    log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
  });
}

void UiReporter::show_output_result(const std::filesystem::path& file, const InputMetadata& record,
                                    int output_count) {
  std::optional<PreparedOutputResult> prepared = prepare_output_result(file, &record, output_count, translator());
  if (!prepared) return;
  // Shared, so that the queue's copyable callback does not copy up to 64 MiB of bytes.
  auto shared = std::make_shared<PreparedOutputResult>(std::move(*prepared));
  queue_->_dispatch_ui([this, shared] {
    // Moving empties the shared result, so this callback is good for a single run.
    if (output_result_display) output_result_display(std::move(*shared));
  });
}

void UiReporter::_clear_output_result_preview() {
  queue_->_dispatch_ui([this] {
    if (output_result_clear) output_result_clear();
  });
}

void UiReporter::clear_log() {
  // Lines still waiting in the queue are not dropped: they appear in the emptied log when they
  // run.
  if (widgets_.result_text) widgets_.result_text->clear();
}

void UiReporter::show_message_box(MessageBoxKind kind, std::string_view title_key, std::string_view message_key,
                                  std::string_view default_title, std::string_view default_message,
                                  const TextArgs& args) {
  const QString title = qt_text(tr(title_key, default_title, args));
  const QString message = qt_text(tr(message_key, default_message, args));
  queue_->_dispatch_ui(
      [this, kind, title, message] {
        // Any kind other than info and warning gets the critical icon.
        const auto icon = kind == MessageBoxKind::info      ? QMessageBox::Information
                          : kind == MessageBoxKind::warning ? QMessageBox::Warning
                                                            : QMessageBox::Critical;
        exec_modal(new QMessageBox(icon, title, message, QMessageBox::Ok, widgets_.root));
      },
      true);
}

void UiReporter::show_completion_dialog(const std::string& message) {
  queue_->_dispatch_ui(
      [this, message] {
        if (completion_dialog) completion_dialog(message);
      },
      true);
}

void UiReporter::prompt_intermediate_edit(const std::filesystem::path& output_folder) {
  // The wait makes this a pause: the handler's return lets the caller go on. With no handler set,
  // the callback ends at once.
  queue_->_dispatch_ui(
      [this, output_folder] {
        if (intermediate_edit_dialog) intermediate_edit_dialog(output_folder);
      },
      true);
}

}  // namespace vistrel::gui
