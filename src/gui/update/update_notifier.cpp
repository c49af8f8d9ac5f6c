#include "gui/update/update_notifier.h"

#include <QDesktopServices>
#include <QTimer>
#include <QUrl>
#include <thread>

#include "core/update/server_text.h"
#include "gui/update/update_dialog.h"
#include "gui/widgets/qt_text.h"

namespace vistrel::gui {
namespace {

// Only web addresses go to the browser: a service that sent a file or
// script address must not make the program open it.
bool open_web_address(const std::string& text) {
  const QUrl url(qt_text(text), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "https" && scheme != "http")) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace

UpdateNotifier::UpdateNotifier(QMainWindow* root, Translator translator, const FontSet& fonts,
                               std::shared_ptr<UiDispatchQueue> ui_queue, Reporter& reporter,
                               std::function<bool()> is_processing_running, std::function<void()> close_application,
                               update::UpdateCheckerParams params)
    : root_(root),
      translator_(translator),
      fonts_(fonts),
      ui_queue_(std::move(ui_queue)),
      reporter_(reporter),
      is_processing_running_(std::move(is_processing_running)),
      close_application_(std::move(close_application)) {
  // The host's questions reach the window only on the UI thread.
  auto queue = ui_queue_;
  QPointer<UpdateNotifier> self(this);
  params.host.is_processing_running = [queue, self] {
    return queue->_dispatch_ui([self] { return self && self->is_processing_running_ && self->is_processing_running_(); },
                               true, false);
  };
  params.host.close_application_after = [queue, self](std::chrono::milliseconds delay) {
    queue->_dispatch_ui([self, delay] {
      if (!self) return;
      QTimer::singleShot(static_cast<int>(delay.count()), self, [self] {
        if (!self) return;
        if (auto* dialog = self->root_ ? self->root_->findChild<UpdateDialog*>() : nullptr) dialog->done(0);
        if (self->close_application_) self->close_application_();
      });
    });
  };
  checker_ = std::make_shared<update::UpdateChecker>(std::move(params));
}

void UpdateNotifier::schedule_update_check() {
  if (!root_) return;
  QTimer::singleShot(CHECK_DELAY_MS, this, [this] { start_update_check(); });
}

void UpdateNotifier::start_update_check() {
  // The thread shares ownership of what it uses and is never joined: closing
  // the window does not wait for it, and a result that arrives after the
  // queue has shut down is dropped there.
  QPointer<UpdateNotifier> self(this);
  std::thread([checker = checker_, queue = ui_queue_, self] {
    const update::CheckResult result = checker->check_for_updates();
    queue->_dispatch_ui([self, result] {
      if (self) self->handle_update_result(result);
    });
  }).detach();
}

void UpdateNotifier::handle_update_result(const update::CheckResult& result) {
  using update::CheckStatus;
  switch (result.status) {
    case CheckStatus::update_available:
      if (!result.should_show) return;
      if (!result.version.empty())
        reporter_.log_message("log.update_available", "新しいバージョン {version} が利用可能です。",
                              {{"version", update::printable_line(result.version)}});
      // Opened from the event loop rather than inside the queue's drain: a
      // modal dialog run from a queued callback would hold the drain, and the
      // automatic update reports its progress through that queue.
      QTimer::singleShot(0, this, [this, result] {
        show_update_dialog(root_, result,
                           {checker_, ui_queue_, &reporter_, translator_, &fonts_, is_processing_running_,
                            open_web_address});
      });
      return;
    case CheckStatus::fetch_failed:
      reporter_.log_message("log.update_fetch_failed", "アップデートチェックに失敗しました（通信エラー）。");
      break;
    case CheckStatus::invalid_payload:
      reporter_.log_message("log.update_invalid_payload", "アップデート情報の解析に失敗しました。");
      break;
    default:
      return;
  }
  if (result.error)
    reporter_.log_message("log.update_error_detail", "詳細: {error}", {{"error", update::printable_line(*result.error)}});
}

}  // namespace vistrel::gui
