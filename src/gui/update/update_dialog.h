// The dialog that offers a newer version: open the download page, be
// reminded later, or let the program download, verify and install it. While
// the automatic update runs, the dialog shows its status and progress and
// cannot be closed.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "core/dispatch/reporter.h"
#include "core/dispatch/ui_dispatch_queue.h"
#include "core/text/tr.h"
#include "core/update/check_result.h"
#include "core/update/update_checker.h"
#include "gui/widgets/fonts.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vistrel::gui {

struct UpdateDialogContext {
  std::shared_ptr<update::UpdateChecker> checker;
  std::shared_ptr<UiDispatchQueue> ui_queue;
  Reporter* reporter = nullptr;  // the processing log
  Translator translator;
  const FontSet* fonts = nullptr;
  std::function<bool()> is_processing_running;
  // Opens an address in the system's browser; true when it was handed over.
  std::function<bool(const std::string& url)> open_url;
};

class UpdateDialog : public QDialog {
  Q_OBJECT

 public:
  UpdateDialog(QWidget* parent, update::CheckResult update_info, UpdateDialogContext context);

  bool updating() const { return updating_; }
  QPushButton* auto_button() const { return auto_button_; }
  QPushButton* download_button() const { return download_button_; }
  QPushButton* later_button() const { return later_button_; }
  QLabel* status_label() const { return status_label_; }
  QProgressBar* progress_bar() const { return progress_; }

  // "Remind Me Later" and the close button: postpone the version, log, close.
  void close_and_snooze();
  void open_download();
  void start_auto_update();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void show_auto_update_error(const std::string& error);
  void set_buttons_enabled(bool enabled);
  std::string text(std::string_view key, std::string_view default_text, const TextArgs& args = {}) const {
    return context_.translator.tr(key, default_text, args);
  }

  update::CheckResult update_info_;
  UpdateDialogContext context_;
  bool updating_ = false;
  QPushButton* auto_button_ = nullptr;
  QPushButton* download_button_ = nullptr;
  QPushButton* later_button_ = nullptr;
  QLabel* status_label_ = nullptr;
  QProgressBar* progress_ = nullptr;
};

// Centred over `parent`, modal; returns when the dialog has closed.
void show_update_dialog(QWidget* parent, const update::CheckResult& update_info, const UpdateDialogContext& context);

}  // namespace vistrel::gui
