// A run started from the window: the processing thread, the log, the lock and the end.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/gui_test_registry.h"
#include "gui/tested_app.h"
#include "support/env_guard.h"
#include "support/synthetic_video.h"
#include "support/temp_dir.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::EnvGuard;
using vistrel::testing::TempDir;
using vistrel::testing::TestedApp;

// Drives whole extraction runs through the run controller on small generated videos and checks
// what the window shows before, during and after. Each test gets a fresh temporary folder,
// environment, window and app from init(). Starting a run returns while the work is still going,
// so the tests wait with QTRY macros, whose event loop also lets the dialog-closing timer fire.
// That timer has to be armed before the run starts, because a dialog left open would hold up the
// end of the run.
class RunControlTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempDir> dir;
  std::unique_ptr<EnvGuard> env;
  // Becomes null if the window is destroyed elsewhere, so the delete in cleanup() cannot hit a
  // dangling pointer.
  QPointer<QMainWindow> window;
  std::unique_ptr<TestedApp> app;
  int dialogs_closed = 0;

  // Accepts every modal dialog the run opens (the completion dialog, boxes).
  void keep_closing_dialogs() {
    // A single shot that re-arms itself every 20 ms; it still fires inside the nested event loop
    // of a modal dialog. Once cleanup() has reset the app, the next shot does not re-arm.
    QTimer::singleShot(20, this, [this] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
          ++dialogs_closed;
          dialog->close();
        }
      }
      if (app) keep_closing_dialogs();
    });
  }

 private slots:
  void init() {
    dir = std::make_unique<TempDir>();
    env = std::make_unique<EnvGuard>();
    // Set before the app is built, since the tests compare English texts.
    env->set("LANG", "en_US.UTF-8").set("LANGUAGE", std::nullopt).set("HOME", dir->path().string());
    window = new QMainWindow;
    app = std::make_unique<TestedApp>(window, app_paths_in(dir->path()));
    dialogs_closed = 0;
  }
  void cleanup() {
    // Reverse order of init(): the app was given the window and paths in the folder, so it goes
    // before both.
    app.reset();
    delete window.data();
    env.reset();
    dir.reset();
  }

  void aRunWritesStillsAndGivesTheWindowBack() {
    vistrel::testing::write_video(dir->path() / "clip.avi", {.frames = 6});
    app->input_list().add_media_paths({(dir->path() / "clip.avi").string()});
    auto* extra = new QLineEdit(window);  // an option control, enabled before the run
    // Disabled before the run and expected to stay so afterwards, which tells restoring each state
    // from simply enabling everything.
    auto* disabled = new QLineEdit(window);
    disabled->setEnabled(false);
    keep_closing_dialogs();

    RunController& run = app->run_controller();
    const ReportingWidgets& reporting = run.widgets();
    // A hint beside locked fields looks locked with them, whatever its colour.
    QLabel* hint = app->option_controls().processing_widgets().interval_info_label;
    QVERIFY(hint->isEnabled());
    run.start_extraction();
    QVERIFY(run._is_processing_running());
    QVERIFY(!extra->isEnabled());
    QVERIFY(!hint->isEnabled());
    QVERIFY(hint->palette().color(QPalette::Disabled, QPalette::WindowText) !=
            hint->palette().color(QPalette::Active, QPalette::WindowText));
    QVERIFY(reporting.overall_status_label->isEnabled());
    QVERIFY(reporting.stop_button->isEnabled());
    QVERIFY(!reporting.extract_button->isEnabled());
    // Ready inputs do not offer Start while the run is active.
    run.check_ready();
    QVERIFY(!reporting.extract_button->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(!run._is_processing_running(), 10000);
    // Waited for separately, as the button may come back a little after the running flag drops.
    QTRY_VERIFY_WITH_TIMEOUT(reporting.extract_button->isEnabled(), 2000);
    QVERIFY(!reporting.stop_button->isEnabled());
    QVERIFY(extra->isEnabled());
    QVERIFY(hint->isEnabled());
    QVERIFY(!disabled->isEnabled());
    // Exactly one dialog, the completion one; an additional error box would raise the count.
    QCOMPARE(dialogs_closed, 1);
    QVERIFY(std::filesystem::exists(dir->path() / "output" / "clip" / "frame_000005.jpg"));
    const QString log = reporting.result_text->toPlainText();
    QVERIFY(log.contains("Completed: saved 6 image(s)."));
    QVERIFY(log.endsWith("Processing result: 1 succeeded / 0 failed / 1 total.\n"));
    QCOMPARE(reporting.overall_status_label->text(), QString("Complete! Processed 1 file(s)."));

    // The full bar belongs to the finished run: it starts empty again when
    // the list is cleared, and when files are added.
    QVERIFY(reporting.progress->logical_value() > 0.0);
    // The check above rules out an empty bar passing as 0 == 0.
    QCOMPARE(reporting.progress->logical_value(), reporting.progress->logical_maximum());
    app->input_list().clear();
    QCOMPARE(reporting.progress->logical_value(), 0.0);
    // Clearing has just emptied the bar, so it is filled by hand to 3 of 3; otherwise the check
    // after adding files would pass without any reset.
    static_cast<Reporter&>(app->reporter())._set_progress(3.0, 3.0);
    app->input_list().add_media_paths({(dir->path() / "clip.avi").string()});
    QCOMPARE(reporting.progress->logical_value(), 0.0);
  }

  void stopEndsTheRunAsInterrupted() {
    // Many frames, written as PNG, keep the run busy long enough for the stop to land in the
    // middle of it.
    vistrel::testing::write_video(dir->path() / "long.avi", {.frames = 2000, .size = {320, 240}});
    app->input_list().add_media_paths({(dir->path() / "long.avi").string()});
    app->option_values().output_format.set("png");
    keep_closing_dialogs();
    RunController& run = app->run_controller();
    const ReportingWidgets& reporting = run.widgets();
    run.start_extraction();
    // This log text shows that work on the file has begun, so the stop interrupts processing
    // rather than start-up.
    QTRY_VERIFY_WITH_TIMEOUT(reporting.result_text->toPlainText().contains("Video settings"), 10000);
    run.stop_extraction();
    QVERIFY(!reporting.stop_button->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!run._is_processing_running(), 10000);
    const QString log = reporting.result_text->toPlainText();
    QVERIFY(log.contains("Stop requested. Interrupting..."));
    QVERIFY(log.contains("Frame processing stopped."));
    QVERIFY(!log.contains("Processing result:"));
    // The interrupted file does not count as processed, hence 0/1.
    QTRY_COMPARE(reporting.overall_status_label->text(), QString("Stopped: processed 0/1 file(s)."));
  }
};

VISTREL_GUI_TEST(RunControlTest)
#include "run_control_test.moc"
