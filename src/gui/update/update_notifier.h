// The window's part of the update subsystem: it owns the update component,
// runs the daily check 1.5 s after the window is up on a background thread,
// and handles the result on the UI thread: log lines, and the update dialog
// for a newer version. A closing window never waits for a check.
#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "core/dispatch/reporter.h"
#include "core/dispatch/ui_dispatch_queue.h"
#include "core/text/tr.h"
#include "core/update/update_checker.h"
#include "gui/widgets/fonts.h"

namespace vistrel::gui {

class UpdateNotifier : public QObject {
 public:
  static constexpr int CHECK_DELAY_MS = 1500;

  // `params` names the settings file and, in tests, the service and the
  // platform; the host's two questions are filled in here.
  UpdateNotifier(QMainWindow* root, Translator translator, const FontSet& fonts,
                 std::shared_ptr<UiDispatchQueue> ui_queue, Reporter& reporter,
                 std::function<bool()> is_processing_running, std::function<void()> close_application,
                 update::UpdateCheckerParams params);

  void schedule_update_check();
  // Starts the check on a background thread; its result is posted to the UI thread.
  void start_update_check();
  void handle_update_result(const update::CheckResult& result);

  update::UpdateChecker& checker() { return *checker_; }
  const std::shared_ptr<update::UpdateChecker>& shared_checker() const { return checker_; }

 private:
  QPointer<QMainWindow> root_;
  Translator translator_;
  const FontSet& fonts_;
  std::shared_ptr<UiDispatchQueue> ui_queue_;
  Reporter& reporter_;
  std::function<bool()> is_processing_running_;
  std::function<void()> close_application_;
  std::shared_ptr<update::UpdateChecker> checker_;
};

}  // namespace vistrel::gui
