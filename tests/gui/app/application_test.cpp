// Start-up, closing and reporting of the application object.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/settings/app_settings.h"
#include "core/settings/ini_document.h"
#include "gui/gui_test_registry.h"
#include "gui/tested_app.h"
#include "support/env_guard.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::EnvGuard;
using vistrel::testing::read_file;
using vistrel::testing::TempDir;
using vistrel::testing::TestedApp;

namespace {

// Closes the next modal dialog shortly after it opens; the polling ends with `context`.
void close_next_modal(QObject* context) {
  // Looks every 50 ms and arms itself again until a message box is the active modal widget, then
  // accepts it. Destroying the context object cancels a pending timer, so no poll outlives the
  // test that started it.
  QTimer::singleShot(50, context, [context] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    else close_next_modal(context);
  });
}

}  // namespace

// Qt Test runs init before and cleanup after every test slot, so each test starts with its own
// folder, environment and empty window list.
class ApplicationTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempDir> dir;
  std::unique_ptr<EnvGuard> env;
  // A QPointer turns null when its window is deleted. Tests that close their window therefore
  // leave a null entry here, and deleting that in cleanup does nothing.
  std::vector<QPointer<QMainWindow>> windows;

  // Hands the new window back through the reference and notes it for cleanup, which deletes it if
  // closing has not. A second call in one test acts as the next start of the program, since it
  // uses the same folder and settings.ini.
  std::unique_ptr<TestedApp> make_app(QPointer<QMainWindow>& window) {
    window = new QMainWindow;
    windows.push_back(window);
    return std::make_unique<TestedApp>(window, app_paths_in(dir->path()));
  }

 private slots:
  void init() {
    dir = std::make_unique<TempDir>();
    env = std::make_unique<EnvGuard>();
    // LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG by convention, so they are
    // cleared; a test can then choose the system language through LANG alone. HOME points into the
    // temporary folder.
    env->set("LANG", "en_US.UTF-8").set("LANGUAGE", std::nullopt).set("LC_ALL", std::nullopt)
        .set("LC_MESSAGES", std::nullopt).set("HOME", dir->path().string());
  }
  void cleanup() {
    // The app objects are locals of the tests and are gone by now. The windows go next, while the
    // environment and the folder they were built with still exist.
    for (auto& window : windows) delete window.data();
    windows.clear();
    env.reset();
    dir.reset();
    // Closing the window ends the event loops for good (QCoreApplication::exit
    // without a running exec() leaves every later modal loop returning at once);
    // a short exec() of our own clears that for the tests that follow.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }

  void startsInTheDetectedLanguageAndWritesItAtOnce() {
    QPointer<QMainWindow> window;
    auto app = make_app(window);
    QCOMPARE(window->windowTitle(), QString("Vistrel v1.50"));
    QCOMPARE(window->size(), QSize(1200, 900));
    QCOMPARE(window->minimumSize(), QSize(1100, 820));
    QCOMPARE(app->language(), Language::en);
    const ReportingWidgets& reporting = app->run_controller().widgets();
    QCOMPARE(reporting.extract_button->text(), QString("Start Processing"));
    QVERIFY(!reporting.extract_button->isEnabled());
    QVERIFY(!reporting.stop_button->isEnabled());
    QCOMPARE(reporting.overall_status_label->text(), QString("Ready"));
    const QRect screen = window->screen()->geometry();
    // The window is centred: on a screen 1920 px wide, x is 960 - 600 = 360.
    QCOMPARE(window->x(), screen.width() / 2 - 1200 / 2);
    // The first start writes the language and nothing else; the other sections follow when the
    // window closes.
    QCOMPARE(read_file(dir->path() / "settings.ini"), std::string("[General]\nlanguage = en\n\n"));
    QVERIFY(std::filesystem::is_directory(dir->path() / "output"));
    QVERIFY(!window->windowIcon().isNull());
  }

  void anUnreadableSettingsFileIsKeptAndTheLogSaysWhere() {
    const std::string broken = "[Output]\noutputformat = png\n[Output]\n[Mine]\nnote = keep me\n";
    vistrel::testing::write_file(dir->path() / "settings.ini", broken);
    QPointer<QMainWindow> window;
    auto app = make_app(window);
    QCOMPARE(read_file(dir->path() / "settings.ini.bad"), broken);
    // The file asks for png, so jpg, the default, shows that no value was taken from the
    // unreadable file.
    QCOMPARE(app->option_values().output_format.get(), std::string("jpg"));
    const QString log = app->run_controller().widgets().result_text->toPlainText();
    QVERIFY2(log.contains("settings.ini could not be read, so the default settings are used. The original file was "
                          "kept as " + QString::fromStdString((dir->path() / "settings.ini.bad").string())),
             qPrintable(log));
  }

  // On a disk too full for a copy of it, an unreadable settings file is left
  // as it is through the start and the close, and the log says why.
  void anUnreadableSettingsFileThatCannotBeKeptIsLeftAlone() {
    // The disk holds 1024 KiB and the file takes a little over 600 KiB: it fits once, but a second
    // copy would need about 1200 KiB in all.
    vistrel::testing::SmallDisk disk(dir->path() / "disk", 1024 * 1024);
    if (!disk.mounted()) QSKIP(disk.skip_message().c_str());
    const std::string broken = "written by hand, without a section\n" + std::string(600 * 1024, '#');
    vistrel::testing::write_file(disk.path() / "settings.ini", broken);
    // Built by hand because make_app would put the app's paths in the temporary folder itself and
    // not on the small disk. The window still joins the list, so that cleanup covers an early
    // exit.
    QPointer<QMainWindow> window = new QMainWindow;
    windows.push_back(window);
    {
      // The inner block destroys the app before the file is compared below, so the whole life of
      // the app is covered, not just the start.
      TestedApp app(window, app_paths_in(disk.path()));
      const QString log = app.run_controller().widgets().result_text->toPlainText();
      QVERIFY2(log.contains("settings.ini could not be read, so the default settings are used. Its contents could not "
                            "be kept in another file (No space left on device), so " +
                            QString::fromStdString((disk.path() / "settings.ini").string()) + " is left as it is"),
               qPrintable(log));
      window->show();
      window->close();
      // Runs the event loop until the closed window has been deleted, which clears the QPointer.
      QTRY_VERIFY(window.isNull());
    }
    QVERIFY(read_file(disk.path() / "settings.ini") == broken);
  }

  // The language stays fixed while the program runs: a choice in the window
  // is written at once, told in the chosen language, kept when the window
  // closes, and used from the next start.
  void aLanguageChosenInTheWindowAppliesAtTheNextStart() {
    QPointer<QMainWindow> window;
    auto app = make_app(window);
    QMessageBox* notice = nullptr;
    QString notice_text;
    // The hook receives the box in place of a display on screen, and the box is then its own to
    // delete. The text is copied first; afterwards the notice pointer serves just to show that the
    // hook ran.
    app->language_choice().show_notice = [&](QMessageBox* box) {
      notice = box;
      notice_text = box->text();
      delete box;
    };
    QComboBox* combo = app->language_choice().combo();
    QCOMPARE(combo->currentText(), QString("English"));
    combo->setCurrentIndex(combo->findText(QString::fromUtf8("日本語")));
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the test sends
    // the signal itself.
    emit combo->activated(combo->currentIndex());
    QVERIFY(notice != nullptr);
    QCOMPARE(notice_text, QString::fromUtf8("次回の起動から日本語で表示します。それまでは今の言語のままです。"));
    QCOMPARE(load_language_setting(dir->path() / "settings.ini"), Language::ja);
    // This run keeps its language.
    QCOMPARE(app->run_controller().widgets().extract_button->text(), QString("Start Processing"));
    // The running language is still English here. Reading the setting again shows that the save on
    // closing does not put it back over the chosen Japanese.
    app->on_closing();
    QCOMPARE(load_language_setting(dir->path() / "settings.ini"), Language::ja);

    QPointer<QMainWindow> next_window;
    // LANG is still en_US, so Japanese can come from nowhere but the settings file.
    auto next = make_app(next_window);
    QCOMPARE(next->language(), Language::ja);
    QCOMPARE(next->language_choice().combo()->currentText(), QString::fromUtf8("日本語"));
  }

  void japaneseSystemGetsJapaneseTextsAndTheSameTitle() {
    // Must come before make_app, because the language is settled while the app is being built.
    env->set("LANG", "ja_JP.UTF-8");
    QPointer<QMainWindow> window;
    auto app = make_app(window);
    QCOMPARE(app->language(), Language::ja);
    QCOMPARE(window->windowTitle(), QString("Vistrel v1.50"));
    QCOMPARE(app->run_controller().widgets().extract_button->text(), QString::fromUtf8("処理開始"));
    // The value of this option is itself a translated text, unlike output_format, which holds a
    // plain key such as "jpg".
    QCOMPARE(app->option_values().gif_color_choice.get(), std::string("自動"));
  }

  void closingSavesEverySectionWithDefaults() {
    QPointer<QMainWindow> window;
    auto app = make_app(window);
    window->show();
    window->close();
    QTRY_VERIFY(window.isNull());
    const auto doc = IniDocument::parse(read_file(dir->path() / "settings.ini"));
    QVERIFY(doc.has_value());
    QStringList names;
    for (const auto& s : doc->sections()) names << QString::fromStdString(s.name());
    QCOMPARE(names, (QStringList{"General", "Paths", "Processing", "Output", "SiteOptimization", "Animation"}));
    QCOMPARE(*doc->section("Paths")->get("outputfolder"), (dir->path() / "output").string());
    QCOMPARE(*doc->section("Processing")->get("frameintervalvalue"), std::string("1"));
    QCOMPARE(*doc->section("Output")->get("outputformat"), std::string("jpg"));
    QCOMPARE(*doc->section("Animation")->get("gifcolorchoice"), std::string("auto"));
    // A limit that was never set is saved as a key with an empty value, not left out.
    QCOMPARE(*doc->section("SiteOptimization")->get("manualsizelimit"), std::string(""));
    // The app object outlives its window, so its queue can still be asked after the window has
    // been deleted.
    QVERIFY(app->ui_queue().is_shut_down());
  }

  void reportingFromAnotherThreadReachesTheWidgetsInOrder() {
    QPointer<QMainWindow> window;
    auto app = make_app(window);
    UiReporter& reporter = app->reporter();
    std::atomic<bool> done{false};
    std::string box_answer;
    QObject timers;
    // Armed before the worker starts: messagebox_info holds the worker until the box is answered,
    // and this timer gives the answer.
    close_next_modal(&timers);
    std::thread worker([&] {
      // The catalogue's English text wins over the Japanese fallback given here, which is why the
      // expected line also shows the failed and total counts that the fallback lacks.
      reporter.log_message("log.process_result_summary", "処理結果: 成功 {succeeded}件",
                           {{"succeeded", 2}, {"failed", 1}, {"total", 3}});
      // A brace without a partner stays in the text as it is, and the unused value is ignored.
      reporter.log_result("plain {unmatched", std::nullopt, {{"other", 1}});
      // A key the catalogue does not have falls back to the text passed with it.
      reporter.log_message("log.not_in_catalogue", "日本語のみ");
      reporter.set_overall_status("status.overall_progress", "", {{"current", 2}, {"total", 5}});
      reporter._set_progress(40, 80);
      box_answer = reporter.messagebox_info("msg.process_interrupted_title", "msg.process_interrupted_body", "", "",
                                            {{"processed", 1}});
      done = true;
    });
    // Waiting this way keeps the event loop running, which carries the reports to the widgets and
    // shows the box. Joining first would block this thread while the worker waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
    worker.join();
    QCOMPARE(box_answer, std::string("ok"));
    const ReportingWidgets& reporting = app->run_controller().widgets();
    QCOMPARE(reporting.result_text->toPlainText(),
             QString::fromUtf8("Processing result: 2 succeeded / 1 failed / 3 total.\nplain {unmatched\n日本語のみ\n"));
    QCOMPARE(reporting.overall_status_label->text(), QString("Processing overall: 2/5 file(s)."));
    QCOMPARE(reporting.progress->logical_value(), 40.0);
    // The bar may scale its Qt range as it likes; 40 of 80 has to be half of it, while
    // logical_value keeps the 40 as given.
    QCOMPARE(reporting.progress->value() * 2, reporting.progress->maximum());
  }

  void progressLeavesBusyModeWithTheGivenValues() {
    QPointer<QMainWindow> window;
    auto app = make_app(window);
    const ReportingWidgets& reporting = app->run_controller().widgets();
    RunProgressBar& bar = *reporting.progress;
    app->reporter()._set_progress_indeterminate(true, std::nullopt, std::nullopt, 50, false);
    QVERIFY(bar.is_indeterminate());
    QCOMPARE(bar.logical_maximum(), 100.0);
    QCOMPARE(bar.logical_value(), 0.0);
    QCOMPARE(bar.maximum(), 0);  // Qt's busy animation
    // Any plain progress report ends the busy mode. No maximum is given here, and it reads 100 as
    // before.
    app->reporter()._set_progress(7, std::nullopt);
    QVERIFY(!bar.is_indeterminate());
    QCOMPARE(bar.logical_value(), 7.0);
    QCOMPARE(bar.logical_maximum(), 100.0);
  }

  void closingReleasesAThreadWaitingForABox() {
    QPointer<QMainWindow> window;
    auto app = make_app(window);
    window->show();
    std::atomic<bool> returned{false};
    std::string answer;
    std::thread worker([&] {
      answer = app->reporter().messagebox_error("msg.error_title", "msg.unexpected_error_body", "", "",
                                                {{"error", "x"}});
      returned = true;
    });
    // The box runs a nested event loop inside the drain, so the test acts from
    // timers: once the box is open, close the window under it; once the worker
    // has its answer, close the box.
    QObject timers;  // timers below die with the test
    // Both are declared before they are assigned because their bodies refer to themselves, and one
    // to the other, when they arm the next timer.
    std::function<void()> close_when_box_open;
    std::function<void()> dismiss_when_released;
    dismiss_when_released = [&] {
      // The box is still open while this waits, so the worker's answer must have come from
      // on_closing and not from the box.
      if (!returned) return void(QTimer::singleShot(10, &timers, dismiss_when_released));
      if (auto* box = QApplication::activeModalWidget()) box->close();
    };
    close_when_box_open = [&] {
      if (!QApplication::activeModalWidget()) return void(QTimer::singleShot(10, &timers, close_when_box_open));
      app->on_closing();
      dismiss_when_released();
    };
    // The first call finds no box yet and just arms a 10 ms timer; the box opens once the wait
    // below runs the event loop.
    close_when_box_open();
    QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 5000);
    worker.join();
    QCOMPARE(answer, std::string("ok"));
  }

  void observersRunInRegistrationOrderAndDoNotRecurse() {
    Observable<int> value(0);
    std::vector<std::string> calls;
    value.observe([&] { calls.push_back("first"); });
    value.observe([&] {
      calls.push_back("second");
      // set(1) runs both observers, and this one then raises the value to 1 + 100 = 101. That
      // inner write starts no second round, so each name appears once.
      value.set(value.get() + 100);  // a handler writing its own value
    });
    value.set(1);
    QCOMPARE(calls, (std::vector<std::string>{"first", "second"}));
    QCOMPARE(value.get(), 101);
  }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a source
// file, not in a header.
VISTREL_GUI_TEST(ApplicationTest)
#include "application_test.moc"
