// The update dialog and its owner: shown for a newer version, its texts and
// buttons, postponement, and the automatic update's busy and failure paths.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>

#include "core/settings/config_readers.h"
#include "gui/widgets/fonts.h"
#include "gui/gui_test_registry.h"
#include "gui/update/update_dialog.h"
#include "gui/update/update_notifier.h"
#include "support/fake_update_service.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"
#include "support/update_fixtures.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::FakeUpdateService;
using vistrel::testing::RecordingPlatform;
using vistrel::testing::RecordingReporter;
using vistrel::testing::TempDir;

namespace {

// Null both when nothing modal is open and when the active modal widget is something else, such as
// a message box lying over the update dialog, so callers can poll with it.
UpdateDialog* open_update_dialog() { return qobject_cast<UpdateDialog*>(QApplication::activeModalWidget()); }

// Answers the next message box with OK once it shows, remembering its text.
void accept_next_box(QObject* context, QString* text) {
  // Each miss arms a new 20 ms shot, without a limit on tries; destroying `context` ends the
  // polling. `text` is written through a pointer, so it must outlive the wait.
  QTimer::singleShot(20, context, [context, text] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      *text = box->text();
      box->accept();
    } else {
      // Reached also while the update dialog itself is the active modal widget, because the cast
      // to QMessageBox then gives null.
      accept_next_box(context, text);
    }
  });
}

// Runs `act` on the update dialog once it is open; the dialog runs its own
// event loop, so the test's steps must run inside it.
void when_dialog_opens(QObject* context, std::function<void(UpdateDialog*)> act) {
  // `act` is captured by value, so it survives the caller's return and is handed on with each new
  // try. Whatever `act` captured by reference must still be alive when the dialog opens.
  QTimer::singleShot(20, context, [context, act] {
    if (UpdateDialog* dialog = open_update_dialog()) act(dialog);
    else when_dialog_opens(context, act);
  });
}

}  // namespace

// Qt Test calls init() before and cleanup() after each test slot, so every test gets its own
// directory, service, window, queue and reporter. `fonts` is not renewed there: a test that
// changes it must restore it.
class UpdateDialogTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempDir> dir;
  std::unique_ptr<FakeUpdateService> service;
  std::unique_ptr<QMainWindow> window;
  std::shared_ptr<UiDispatchQueue> queue;
  std::unique_ptr<RecordingReporter> reporter;
  std::shared_ptr<RecordingPlatform> os;
  FontSet fonts;
  bool processing = false;
  // Runs the queue's work on the GUI thread every 30 ms, also inside a dialog's own event loop,
  // since timers fire there too.
  QTimer drain;

  update::UpdateCheckerParams params() {
    update::UpdateCheckerParams p;
    p.check_url = service->latest_url();
    p.update_url = service->update_url();
    p.settings_file = dir->path() / "settings.ini";
    p.update_token = "token";
    p.platform = os;
    // An archive that arrives a byte at a time ends after half a second.
    p.download.deadline_allowance = std::chrono::milliseconds(500);
    // At 2^30 bytes per second the 400-byte archive used below would need less than a microsecond,
    // which leaves the 500 ms allowance as the time that counts.
    p.download.floor_bytes_per_second = 1u << 30;
    return p;
  }
  std::unique_ptr<UpdateNotifier> notifier() {
    // Each call builds a new owner over the same settings file, so a second call stands for a
    // restart of the program. The lambda reads `processing` when it is called, not when the owner
    // is built.
    return std::make_unique<UpdateNotifier>(window.get(), Translator(Language::en), fonts, queue, *reporter,
                                            [this] { return processing; }, [] {}, params());
  }
  std::string stored(const char* key) {
    const IniDocument doc = _read_settings_config(dir->path() / "settings.ini");
    const auto* section = doc.section("Updates");
    const std::string* value = section ? section->get(key) : nullptr;
    return value ? *value : "<none>";
  }

 private slots:
  void init() {
    dir = std::make_unique<TempDir>();
    service = std::make_unique<FakeUpdateService>();
    window = std::make_unique<QMainWindow>();
    window->resize(800, 600);
    window->show();
    queue = std::make_shared<UiDispatchQueue>();
    reporter = std::make_unique<RecordingReporter>(Language::en);
    os = std::make_shared<RecordingPlatform>(dir->path() / "os");
    os->windows = false;  // Linux: no automatic update
    processing = false;
    // Connected anew for every test; without the disconnect in cleanup() the second test would
    // drain the queue twice per tick, the third three times.
    connect(&drain, &QTimer::timeout, this, [this] { queue->drain(); });
    drain.start(30);
  }
  void cleanup() {
    drain.stop();
    drain.disconnect();
    // The timer is stopped first, so nothing drains the queue any more when it shuts down, and the
    // window goes only after that.
    queue->shutdown();
    window.reset();
    service.reset();
    dir.reset();
  }

  void newer_version_opens_the_dialog_and_remind_later_postpones_it() {
    auto owner = notifier();
    bool seen = false;
    // A failed check returns from this lambda alone, not from the test, so the closing click is
    // reached only when all checks before it pass.
    when_dialog_opens(this, [&](UpdateDialog* dialog) {
      seen = true;
      QCOMPARE(dialog->windowTitle(), QString("Update Available"));
      QCOMPARE(dialog->findChild<QLabel*>("update_version_label")->text(),
               QString("Latest version: 1.51 (Release date: 2026-06-20)"));
      QVERIFY(dialog->findChild<QGroupBox*>("update_notes_frame"));
      QVERIFY(!dialog->auto_button());
      QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(dialog->later_button()));
      QVERIFY(!dialog->status_label()->isVisible() && !dialog->progress_bar()->isVisible());
      QCOMPARE(reporter->log_lines().front(), std::string("New version 1.51 is available."));
      // Centred over the window.
      QVERIFY(std::abs(dialog->geometry().center().x() - window->geometry().center().x()) <= 2);
      dialog->later_button()->click();
    });
    owner->start_update_check();
    // Both halves are needed: before the dialog opens there is none to find, and `seen` is already
    // set while it is still open.
    QTRY_VERIFY_WITH_TIMEOUT(seen && !open_update_dialog(), 10000);
    QCOMPARE(stored("DismissedVersion"), std::string("1.51"));
    QVERIFY(stored("SnoozedUntil").size() >= 19);
    QCOMPARE(reporter->log_lines().back(), std::string("Update notification snoozed: 1.51"));
    // The next start offers nothing for this version.
    QCOMPARE(notifier()->checker().check_for_updates(true).status, update::CheckStatus::snoozed);
  }

  void dialog_without_date_or_notes_and_closed_by_its_frame() {
    update::CheckResult info;
    info.status = update::CheckStatus::update_available;
    info.version = "1.51";
    auto owner = notifier();
    // Queued before show_update_dialog(), which returns only once the dialog is closed; the lambda
    // runs in the event loop inside that call.
    QTimer::singleShot(0, this, [] {
      QTRY_VERIFY(open_update_dialog());
      UpdateDialog* dialog = open_update_dialog();
      QCOMPARE(dialog->findChild<QLabel*>("update_version_label")->text(), QString("Latest version: 1.51"));
      QVERIFY(!dialog->findChild<QGroupBox*>("update_notes_frame"));
      dialog->close();  // the window's close button
    });
    show_update_dialog(window.get(), info, {owner->shared_checker(),
                                            queue, reporter.get(), Translator(Language::en), &fonts, {}, {}});
    QCOMPARE(stored("DismissedVersion"), std::string("1.51"));
    QCOMPARE(reporter->log_lines().back(), std::string("Update notification snoozed: 1.51"));
  }

  // Eight whole lines of notes, never a clipped eighth; more scroll. The
  // service's control characters never reach the dialog.
  void release_notes_show_whole_lines_and_scroll_for_more() {
    // Both the member and the application font are put back at the end, so later tests start with
    // the fonts they would have had without this one.
    const FontSet before = fonts;
    const QFont application_font = QApplication::font();
    for (Language language : {Language::en, Language::ja}) {
      fonts = configure_fonts(language);
      update::CheckResult info;
      info.status = update::CheckStatus::update_available;
      info.version = "1.51";
      // Only the escape character is expected to vanish: the printable "[2J" after it stays, so
      // the label ends with "2026-06-20[2J" and a closing bracket.
      info.release_date = "2026-06-20\x1b[2J";
      for (int line = 1; line <= 12; ++line)
        info.release_notes += "Line " + std::to_string(line) + ": GIF の書き出しを\x1b[31m高速化しました\r\n";
      auto owner = notifier();
      // The -1 in scroll_range makes its check below fail if the lambda never got as far as
      // measuring.
      int hidden_px = -1, scroll_range = -1;
      QString version_line, notes_text;
      QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(open_update_dialog());
        UpdateDialog* dialog = open_update_dialog();
        auto* notes = dialog->findChild<QPlainTextEdit*>("update_notes_text");
        QTest::qWait(100);  // as the user meets it: laid out and painted
        // Blocks count from 0, so 7 is the eighth line. The cursor goes to the block's end so
        // that, if the line wraps, its last row is measured.
        QTextCursor end_of_eighth(notes->document()->findBlockByNumber(7));
        end_of_eighth.movePosition(QTextCursor::EndOfBlock);
        const QRect eighth = notes->cursorRect(end_of_eighth);
        // cursorRect() is in viewport coordinates: a bottom edge at 165 in a viewport 160 high
        // gives 5 hidden pixels, while 0 or less means the line is whole.
        hidden_px = eighth.top() + eighth.height() - notes->viewport()->height();
        scroll_range = notes->verticalScrollBar()->maximum();
        version_line = dialog->findChild<QLabel*>("update_version_label")->text();
        notes_text = notes->toPlainText();
        dialog->later_button()->click();
      });
      show_update_dialog(window.get(), info, {owner->shared_checker(), queue, reporter.get(), Translator(language),
                                              &fonts, {}, {}});
      QVERIFY2(hidden_px <= 0, qPrintable(QString("the eighth line is cut by %1 px").arg(hidden_px)));
      QVERIFY(scroll_range > 0);
      // The closing bracket is ASCII or full-width, depending on the language of the translator.
      QVERIFY(version_line.endsWith("2026-06-20[2J)") || version_line.endsWith("2026-06-20[2J）"));
      QVERIFY(notes_text.startsWith("Line 1: GIF の書き出しを[31m高速化しました\nLine 2:"));
    }
    QApplication::setFont(application_font);
    fonts = before;
  }

  // `info` carries no address, so the callback that would open the page must not run, yet the
  // version is still stored as dismissed. Unlike the later button, this path leaves the log empty.
  void open_download_page_without_address_only_postpones() {
    update::CheckResult info;
    info.status = update::CheckStatus::update_available;
    info.version = "1.52";
    auto owner = notifier();
    bool opened = false;
    QTimer::singleShot(0, this, [] {
      QTRY_VERIFY(open_update_dialog());
      open_update_dialog()->download_button()->click();
    });
    show_update_dialog(window.get(), info,
                       {owner->shared_checker(), queue, reporter.get(),
                        Translator(Language::en), &fonts, {}, [&opened](const std::string&) { return opened = true; }});
    QVERIFY(!opened);
    QCOMPARE(stored("DismissedVersion"), std::string("1.52"));
    QVERIFY(reporter->log_lines().empty());
  }

  void auto_update_refused_while_processing_and_failure_shown() {
    // Set before the owner is built and the check runs; with the value from init() the dialog has
    // no automatic update button.
    os->windows = true;
    service->archive_status = 500;
    service->archive = std::string(400, 'z');  // 10 s at the drip below
    service->archive_sha256 = std::string(64, 'a');
    auto owner = notifier();
    update::CheckResult info = owner->checker().check_for_updates(true);
    QCOMPARE(info.status, update::CheckStatus::update_available);
    processing = true;
    QString busy_text, failure_text, slow_failure_text;
    QTimer::singleShot(0, this, [&] {
      QTRY_VERIFY(open_update_dialog());
      UpdateDialog* dialog = open_update_dialog();
      QVERIFY(dialog->auto_button());
      QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(dialog->auto_button()));
      // Armed before the click, because click() does not return until the warning is answered; the
      // poll fires in the warning's own event loop.
      accept_next_box(this, &busy_text);
      dialog->auto_button()->click();  // returns once the warning is answered
      QVERIFY(!dialog->updating() && dialog->later_button()->isEnabled());
      // No request has reached the service, so the refusal comes before any download starts.
      QCOMPARE(service->count("/api/vistrel/update"), std::size_t{0});

      // Takes effect in the open dialog, whose callback reads the member on each call.
      processing = false;
      // Here click() returns while the update is still running, so the checks that follow see the
      // busy state, and the failure box comes later.
      accept_next_box(this, &failure_text);
      dialog->auto_button()->click();
      QVERIFY(dialog->updating() && !dialog->later_button()->isEnabled());
      dialog->close();  // ignored while updating
      QVERIFY(open_update_dialog() == dialog);
      QTRY_VERIFY_WITH_TIMEOUT(!failure_text.isEmpty(), 10000);
      QVERIFY(!dialog->updating() && dialog->later_button()->isEnabled() && dialog->auto_button()->isEnabled());
      QCOMPARE(dialog->status_label()->text(), QString("Auto update failed."));
      QVERIFY(dialog->status_label()->isVisible() && dialog->progress_bar()->isVisible());

      // A server that never finishes sending cannot hold the dialog.
      service->archive_status.reset();
      // 400 bytes at 25 ms each take 10 s, but the wait below allows only 5 s. It can therefore
      // pass only if the download is cut off early, not by the archive arriving in full.
      service->archive_drip = std::chrono::milliseconds(25);
      // A string of its own, since `failure_text` is already filled and a wait on it would end at
      // once.
      accept_next_box(this, &slow_failure_text);
      dialog->auto_button()->click();
      QVERIFY(dialog->updating());
      QTRY_VERIFY_WITH_TIMEOUT(!slow_failure_text.isEmpty(), 5000);
      QVERIFY(!dialog->updating() && dialog->later_button()->isEnabled());
      dialog->later_button()->click();
    });
    show_update_dialog(window.get(), info,
                       {owner->shared_checker(), queue, reporter.get(),
                        Translator(Language::en), &fonts, [this] { return processing; }, {}});
    QCOMPARE(busy_text, QString("Updates cannot be applied while processing. Try again after processing finishes."));
    QVERIFY(failure_text.startsWith("Auto update failed.\n更新ファイルのダウンロードに失敗しました。\nHTTP 500"));
    QVERIFY(slow_failure_text.startsWith("Auto update failed.\n更新ファイルのダウンロードに失敗しました。\nTimed out"));
  }
};

// Q_OBJECT stands in a .cpp file here, so the moc output must be included after the class; Qt Test
// finds the private slots through that meta-object.
VISTREL_GUI_TEST(UpdateDialogTest)
#include "update_dialog_test.moc"
