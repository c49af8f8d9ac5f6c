// What a run asks of the window: locking the controls and giving each its own
// state back, and the two dialogs the run waits on.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <thread>

#include "gui/app/run_dialogs.h"
#include "gui/app_fixture.h"
#include "gui/gui_test_registry.h"
#include "gui/inputs/input_drop_zone.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::AppUnderTest;
using vistrel::testing::on_next_modal;

namespace {

// Exercises the control lock and the run's dialogs directly, without starting a run. The dialog
// calls block until the dialog closes, so each test first registers a handler with on_next_modal,
// which then inspects the dialog, presses its buttons and finally closes it. Results leave the
// handler through captured locals and are checked after the blocking call returns. The lock tests
// compare control states before, during and after locking, including a lock requested from another
// thread. Buttons are found by object name, and an unknown name yields null.
QPushButton* button(QWidget* dialog, const char* name) { return dialog->findChild<QPushButton*>(name); }

}  // namespace

class RunSupportTest : public QObject {
  Q_OBJECT

 private slots:
  // Covers three groups: controls the lock disables, controls it leaves alone, and controls
  // changed while it is held. The unlock has to treat each group differently.
  void lockingDisablesEveryControlAndUnlockingRestoresEachOne() {
    AppUnderTest t;
    const auto& files = t.files();
    const auto& format = t.format();
    const auto& processing = t.processing();
    const auto& site = t.site();
    const auto& options = t.options();
    const auto& result = t.result();
    const auto& reporting = t.reporting();
    // A listed video makes Start available, so the later check that the lock leaves it enabled
    // means something.
    t->input_controls().add_videos_to_list({"/v/a.mp4"});
    QVERIFY(reporting.extract_button->isEnabled());
    QVERIFY(!processing.quick_btn_2->isEnabled());  // disabled before the run
    auto* site_combo = site.site_preset_combo.data();

    t->run_controller()._set_processing_ui_locked(true);
    for (QWidget* control : std::initializer_list<QWidget*>{
             files.video_listbox, files.add_videos_button, files.clear_all_button, files.crop_settings_button,
             files.select_folder_button, format.output_radio_gif, processing.fps_radio_site, processing.interval_entry,
             processing.unit_radio_time, options.remove_duplicates_check, options.pause_after_animation_check,
             options.gif_alpha_threshold_scale, site_combo, format.output_options_container->findChild<QComboBox*>(),
             result.output_result_play_button, result.output_result_seek_scale})
      QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    for (QWidget* kept : std::initializer_list<QWidget*>{reporting.extract_button, reporting.result_text,
                                                         files.output_folder_open_button, files.list_area})
      QVERIFY2(kept->isEnabled(), qPrintable(kept->objectName()));
    // The run's own changes to the buttons it owns survive the lock.
    reporting.extract_button->setEnabled(false);
    reporting.stop_button->setEnabled(true);
    // A second lock changes nothing; whatever a control is given meanwhile,
    // the unlock gives back its state from before the run.
    t->run_controller()._set_processing_ui_locked(true);
    // If the second lock had recorded states afresh, this button would be remembered as disabled
    // and stay so after the unlock. The next line is the opposite case: enabled now, but disabled
    // before the run, so it has to end up disabled.
    files.clear_all_button->setEnabled(true);
    processing.quick_btn_2->setEnabled(true);

    t->run_controller()._set_processing_ui_locked(false);
    QVERIFY(!t->run_controller().controls_locked());
    QVERIFY(files.video_listbox->isEnabled() && files.clear_all_button->isEnabled() &&
            format.output_radio_gif->isEnabled());
    QVERIFY(!processing.quick_btn_2->isEnabled());
    // Getting its enabled state back must not make the combo box accept typed text.
    QVERIFY(site_combo->isEnabled() && !site_combo->isEditable());
    // Start was enabled before the lock but switched off during it; staying off shows that the
    // unlock does not touch the buttons the run owns.
    QVERIFY(!reporting.extract_button->isEnabled());
    QVERIFY(reporting.stop_button->isEnabled());
    QVERIFY(!result.output_result_open_button->isEnabled());
  }

  void lockingFromTheRunsThreadWaitsForTheWindow() {
    AppUnderTest t;
    // Atomic because the thread sets it while the test polls it. The plain bool beside it is
    // written earlier in the thread and read after join(), so it needs no atomic.
    std::atomic<bool> done{false};
    bool locked_when_returned = false;
    std::thread run([&] {
      t->run_controller()._set_processing_ui_locked(true);
      locked_when_returned = t->run_controller().controls_locked();
      done = true;
    });
    // Keeps the window's event loop turning so the thread's request can be carried out; joining
    // first would block the window thread while the other waits for it.
    QTRY_VERIFY(done.load());
    run.join();
    QVERIFY(locked_when_returned);
    QVERIFY(!t.files().add_images_button->isEnabled());
  }

  void completionDialogClosesOnReturnEscapeAndOk() {
    AppUnderTest t;
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window));
    const std::string message = "Processed 3 file(s).\n\nSee the log for details.";
    int opened = 0;
    // Three rounds, one per way of closing; 0 stands for clicking OK instead of pressing a key.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape), 0}) {
      bool checked = false;
      on_next_modal([&, key](QWidget* dialog) {
        QCOMPARE(dialog->windowTitle(), QString("All Processing Complete"));
        QCOMPARE(dialog->findChild<QLabel*>()->text(), QString::fromStdString(message));
        QPushButton* ok = button(dialog, "complete_ok_button");
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ok));
        QCOMPARE(button(dialog, "complete_open_folder_button")->text(), QString("Open Output Folder"));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());  // cannot be resized
        const QRect main = t.window->geometry();
        // Both halves are rounded down separately, and the expected value has to do the same: a
        // 1200 px window at x = 100 and a 401 px dialog give 100 + 600 - 200 = 500.
        QCOMPARE(dialog->x(), main.x() + main.width() / 2 - dialog->width() / 2);
        QCOMPARE(dialog->y(), main.y() + main.height() / 2 - dialog->height() / 2);
        // Reached when every comparison above has passed. A failing QCOMPARE leaves just this
        // lambda, so the flag carries the failure to the test itself.
        checked = true;
        // Return closes the dialog even with the open button focused.
        if (key) QTest::keyClick(button(dialog, "complete_open_folder_button"), Qt::Key(key));
        else ok->click();
      });
      // The callback would count an opening and report success; the count of 0 at the end proves
      // that no round triggered it, even with Return sent to the open button.
      show_completion_dialog(t.window, t->translator(), message, [&] { return ++opened > 0; });
      QVERIFY(checked);
    }
    QCOMPARE(opened, 0);
  }

  void completionOpenButtonClosesOnlyWhenTheFolderOpens() {
    AppUnderTest t;
    int attempts = 0;
    bool open_result = false;
    bool stayed_open = false;
    // The first click gets false from the callback and the dialog stays; the second gets true and
    // closes it, which makes two attempts.
    on_next_modal([&](QWidget* dialog) {
      button(dialog, "complete_open_folder_button")->click();
      stayed_open = dialog->isVisible();
      open_result = true;
      button(dialog, "complete_open_folder_button")->click();
    });
    show_completion_dialog(t.window, t->translator(), "done", [&] {
      ++attempts;
      return open_result;
    });
    QVERIFY(stayed_open);
    QCOMPARE(attempts, 2);
  }

  void intermediateEditWaitsForContinue() {
    AppUnderTest t("", "ja");
    t.window->show();
    int opened = 0;
    bool ignored_keys = false;
    on_next_modal([&](QWidget* dialog) {
      QCOMPARE(dialog->windowTitle(), QString::fromUtf8("中間ファイルの編集"));
      QCOMPARE(button(dialog, "intermediate_open_folder_button")->text(), QString::fromUtf8("フォルダを開く"));
      button(dialog, "intermediate_open_folder_button")->click();
      // Neither key may end the wait, so that an edit in progress is not cut short by accident;
      // Continue does that below.
      QTest::keyClick(dialog, Qt::Key_Escape);
      QTest::keyClick(dialog, Qt::Key_Return);
      ignored_keys = dialog->isVisible();
      button(dialog, "intermediate_continue_button")->click();
    });
    show_intermediate_edit_dialog(t.window, t->translator(), [&] { ++opened; });
    QVERIFY(ignored_keys);
    // One opening, from the click; a Return that had activated the folder button would have made
    // it two.
    QCOMPARE(opened, 1);
  }

  void aMissingFolderKeepsTheCompletionDialogOpen() {
    AppUnderTest t;
    // A path inside the test's folder that is never created, so opening it has to fail.
    t->output_folder_choice().choose(t.path("deleted during the run"));
    bool box_seen = false;
    bool dialog_still_open = false;
    on_next_modal([&](QWidget* dialog) {
      // Registered before the click, because the click does not return until the message box is
      // closed. Comparing box with dialog makes sure a second window was caught, not the
      // completion dialog again.
      on_next_modal([&, dialog](QWidget* box) {
        box_seen = box != dialog && box->windowTitle() == "Folder Not Found";
        box->close();
      });
      button(dialog, "complete_open_folder_button")->click();
      dialog_still_open = dialog->isVisible();
      // The failed opening left the dialog up, so OK is what lets the blocking call below return.
      button(dialog, "complete_ok_button")->click();
    });
    t->run_controller().show_completion_dialog("done");
    QVERIFY(box_seen);
    QVERIFY(dialog_still_open);
  }
};

VISTREL_GUI_TEST(RunSupportTest)
#include "run_support_test.moc"
