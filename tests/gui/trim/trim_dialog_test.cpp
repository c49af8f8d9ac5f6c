// The trim dialog driven like a user would: the fields typed into, the
// timeline's handles dragged, the stepping, play and set-here buttons, the
// four action buttons; and the range reaching the run.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <set>

#include <opencv2/imgcodecs.hpp>

#include "core/crop/manual_crop_assignments.h"
#include "gui/app_fixture.h"
#include "gui/gui_test_registry.h"
#include "gui/trim/trim_dialog.h"
#include "gui/trim/trim_timeline.h"
#include "support/synthetic_video.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::AppUnderTest;

namespace {

// Opens a TrimDialog on an application and replaces its message and question boxes with recorders,
// so no modal box can block a test. The lists and the answer are shared with the callbacks, which
// keeps them valid for as long as either side needs them. Declare it after its AppUnderTest: it is
// then destroyed first, while the window and input list that the dialog works on still exist.
struct Dialog {
  // Turns null by itself if the dialog is deleted elsewhere, for example by its parent window, so
  // the destructor cannot delete it twice.
  QPointer<TrimDialog> dialog;
  std::shared_ptr<QStringList> errors = std::make_shared<QStringList>();
  std::shared_ptr<QStringList> infos = std::make_shared<QStringList>();
  // The questions closing asked, and the answer each time.
  std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();
  // Read at the moment the question is asked, so a test changes it through `*d.answer` before it
  // closes the dialog.
  std::shared_ptr<TrimDialog::UnappliedAnswer> answer =
      std::make_shared<TrimDialog::UnappliedAnswer>(TrimDialog::UnappliedAnswer::discard);
  explicit Dialog(AppUnderTest& t, int first_index = 0) {
    dialog = new TrimDialog(t->input_list()._manual_crop_items(), t->input_list(), t->translator(), FontSet{},
                            t.window, first_index);
    // The capture copies the shared pointer and not the list, so messages recorded here are seen
    // through the member of the same name.
    dialog->show_error = [errors = errors](const QString&, const QString& body) { errors->append(body); };
    dialog->show_info = [infos = infos](const QString&, const QString& body) { infos->append(body); };
    dialog->ask_unapplied = [asked = asked, answer = answer](const QString&, const QString& body) {
      asked->append(body);
      return *answer;
    };
    // Shown without a nested event loop, so control returns to the test, which then drives the
    // widgets itself.
    dialog->show();
  }
  ~Dialog() { delete dialog.data(); }
  const TrimDialogWidgets& w() const { return dialog->widgets(); }
  // Waits until nothing is being read, and a frame is shown.
  bool settled() const {
    // False both when reading takes longer than 20 s and when it ended with no frame shown. Call
    // it after each action that moves the picture and before asking for the shown frame, or the
    // number may belong to the previous one.
    return QTest::qWaitFor([this] { return !dialog->loading(); }, 20000) && dialog->shown_place().has_value();
  }
  // Reads the number back out of the picture itself, so the tests check what was really decoded
  // and not only where the editor believes it stands.
  int shown_frame() const { return vistrel::testing::frame_index(dialog->shown_picture()); }
  // Selecting the old text makes the typed text replace it, and Return commits the entry as a user
  // would.
  void type(QLineEdit* field, const QString& text) const {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  void click(QPushButton* button) const { QTest::mouseClick(button, Qt::LeftButton); }
  // An editor key pressed on the timeline, and the frame it shows once read.
  int key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QTest::keyClick(w().timeline, key, modifiers);
    // No test expects frame -1, so a read that never settles fails the caller's comparison.
    return settled() ? shown_frame() : -1;
  }
  QStringList rows() const {
    QStringList texts;
    for (int i = 0; i < w().item_list->count(); ++i) texts << w().item_list->item(i)->text();
    return texts;
  }
};

// The rows of the main window's list, compared beside the dialog's own rows because both must
// carry the same marks.
QStringList main_rows(AppUnderTest& t) {
  QStringList texts;
  for (int i = 0; i < t.files().video_listbox->count(); ++i) texts << t.files().video_listbox->item(i)->text();
  return texts;
}

// Delivers the event synchronously at half the widget's height. As Qt defines it, a move names no
// button of its own and carries the held ones in `held`, while a release names its button and
// holds none.
void mouse(QWidget* widget, QEvent::Type type, int x, Qt::MouseButtons held) {
  const QPointF local(x, widget->height() / 2.0);
  QMouseEvent event(type, local, widget->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The move halfway makes it a drag in steps: from 100 to 300 it passes 200. With `from` equal to
// `to` it amounts to a press and release on the spot.
void drag(QWidget* widget, int from, int to) {
  mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
  mouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  mouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
  mouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Accepts every dialog a run opens (the completion dialog) until `done`.
void keep_closing_dialogs(std::shared_ptr<bool> done) {
  // Each shot arms the next one 50 ms later. The flag is shared and not referenced, because a last
  // shot may still be pending when the test has returned; it then finds the flag set and ends the
  // chain.
  QTimer::singleShot(50, [done] {
    if (*done) return;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->close();
    keep_closing_dialogs(done);
  });
}

}  // namespace

// Frame numbers and times are tied by the frame rate given to write_video: at 10 fps frame n
// starts at n / 10 s. A range's end is exclusive, so an end of 2.5 s keeps frame 24 as the last.
class TrimDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void applyApplyAllClearAndClearAllMarkTheLists() {
    AppUnderTest t;
    const std::string a = t.path("a.avi"), b = t.path("b.avi");
    // 40 frames at 10 fps last 4 s, and the second input's 20 frames last 2 s. The different
    // lengths matter once one range is applied to both.
    vistrel::testing::write_video(a, {.frames = 40, .fps = 10.0});
    vistrel::testing::write_video(b, {.frames = 20, .fps = 10.0});
    t->input_list().add_media_paths({a, b});
    QCOMPARE(t.files().trim_status_label->text(), QString("Trim: 0/2 input(s) set"));
    Dialog d(t);
    QVERIFY(d.settled());
    QCOMPARE(d.w().start_field->text(), QString("0:00:00.000"));
    QCOMPARE(d.w().end_field->text(), QString("0:00:04.000"));

    d.type(d.w().start_field, "1");
    d.type(d.w().end_field, "0:00:02.5");
    QCOMPARE(d.w().length_label->text(), QString("Length: 0:00:01.500"));
    // Nothing is stored before Apply.
    QVERIFY(t->input_list().input_ranges().empty());
    d.click(d.w().apply_button);
    // Ranges are stored under a key made from the media path and not under the list row.
    const std::string key_a = _manual_crop_key_for_media(a), key_b = _manual_crop_key_for_media(b);
    QCOMPARE(t->input_list().input_ranges().at(key_a), (InputRange{1.0, 2.5}));
    QCOMPARE(d.rows(), (QStringList{"a.avi [trim]", "b.avi"}));
    QCOMPARE(main_rows(t), (QStringList{"a.avi [trim]", "b.avi"}));
    QCOMPARE(t.files().trim_status_label->text(), QString("Trim: 1/2 input(s) set"));

    d.click(d.w().apply_all_button);
    // The second input lasts only 2 s, yet the range is stored with its end at 2.5 as given. The
    // shortening to 2 s below happens only in what the dialog shows.
    QCOMPARE(t->input_list().input_ranges().at(key_b), (InputRange{1.0, 2.5}));
    QCOMPARE(main_rows(t), (QStringList{"a.avi [trim]", "b.avi [trim]"}));
    QCOMPARE(t.files().trim_status_label->text(), QString("Trim: 2/2 input(s) set"));

    // The second input opens with its stored range, inside its own 2 s.
    d.w().item_list->setCurrentRow(1);
    QVERIFY(d.settled());
    QCOMPARE(d.w().start_field->text(), QString("0:00:01.000"));
    QCOMPARE(d.w().end_field->text(), QString("0:00:02.000"));
    // Opening an input with a range shows the first frame it keeps: 1.0 s at 10 fps is frame 10.
    QCOMPARE(d.shown_frame(), 10);
    // Clear takes effect at once, without Apply, and only for the input on show: the first one
    // keeps its range.
    d.click(d.w().clear_button);
    QCOMPARE(d.w().start_field->text(), QString("0:00:00.000"));
    QVERIFY(!t->input_list().input_ranges().contains(key_b));
    QCOMPARE(d.rows(), (QStringList{"a.avi [trim]", "b.avi"}));
    QCOMPARE(t.files().trim_status_label->text(), QString("Trim: 1/2 input(s) set"));

    d.click(d.w().clear_all_button);
    QVERIFY(t->input_list().input_ranges().empty());
    QCOMPARE(main_rows(t), (QStringList{"a.avi", "b.avi"}));
    QCOMPARE(t.files().trim_status_label->text(), QString("Trim: 0/2 input(s) set"));

    // A range applied and then closed with a change discarded stays as applied.
    d.type(d.w().start_field, "0.5");
    d.click(d.w().apply_button);
    d.type(d.w().start_field, "1.5");
    d.click(d.w().close_button);
    // The answer is still the default, discard. The line breaks around the name in the next check
    // make it match a whole line of the question.
    QCOMPARE(d.asked->size(), 1);
    QVERIFY2(d.asked->front().contains("\nb.avi\n"), qPrintable(d.asked->front()));
    QVERIFY(!d.dialog->isVisible());
    QCOMPARE(t->input_list().input_ranges().at(key_b), (InputRange{0.5, std::nullopt}));
    // Removing the input drops its range.
    t->input_list().remove_entries({1});
    QVERIFY(t->input_list().input_ranges().empty());
    QVERIFY(d.errors->isEmpty());
  }

  void fieldsTakeSecondsClockTimesAndImageNumbers() {
    AppUnderTest t;
    const std::string video = t.path("clip.avi");
    vistrel::testing::write_video(video, {.frames = 50, .fps = 10.0});
    t->input_list().add_media_paths({video});
    Dialog d(t);
    QVERIFY(d.settled());
    // The cases run in order in one dialog, so each starts from the range the one before it left.
    // That is why both bounds are expected even though only one field is typed into.
    struct Case {
      QLineEdit* field;
      QString typed;
      QString shown;   // the field's text afterwards
      double start, end;
      int frame;       // the frame shown: the first kept, or the last kept for the end
      QString notice;  // said under the fields
    } cases[] = {
        {d.w().start_field, "1.5", "0:00:01.500", 1.5, 5.0, 15, ""},
        {d.w().start_field, "0:00:02.000", "0:00:02.000", 2.0, 5.0, 20, ""},
        {d.w().end_field, "0:04", "0:00:04.000", 2.0, 4.0, 39, ""},
        // Refused: the field shows the start again, and says why.
        {d.w().start_field, "nonsense", "0:00:02.000", 2.0, 4.0, 39,
         "Start: not a time. Type seconds (12.5) or h:mm:ss.mmm."},
        {d.w().end_field, "9", "0:00:05.000", 2.0, 5.0, 49,
         "End: past the end of the input, so it is set to 0:00:05.000."},
        {d.w().end_field, "1", "0:00:02.100", 2.0, 2.1, 20,
         "End: must come after the start, so it is set to 0:00:02.100."},
        {d.w().start_field, "1", "0:00:01.000", 1.0, 2.1, 10, ""},  // a place taken as typed clears the notice
    };
    for (const Case& c : cases) {
      d.type(c.field, c.typed);
      QVERIFY(d.settled());
      QCOMPARE(c.field->text(), c.shown);
      QCOMPARE(d.dialog->editor().start(), c.start);
      // Compared with a tolerance, because an end worked out from the start and the frame length
      // need not equal the literal 2.1 to the last bit.
      QVERIFY2(std::abs(d.dialog->editor().end() - c.end) < 1e-9, qPrintable(c.typed));
      QCOMPARE(d.shown_frame(), c.frame);
      QCOMPARE(d.w().notice_label->text(), c.notice);
    }

    // An image sequence counts images from 1.
    AppUnderTest s;
    std::filesystem::create_directories(s.path("seq"));
    std::vector<std::string> images;
    // Each picture carries its own number counted from 1, so for a sequence the shown frame is the
    // image number that the user types, with no shift by one.
    for (int i = 1; i <= 12; ++i) {
      images.push_back(s.path("seq/f" + std::to_string(i) + ".png"));
      cv::imwrite(images.back(), vistrel::testing::index_frame(i));
    }
    s->input_list().add_image_paths(images);
    Dialog seq(s);
    QVERIFY(seq.settled());
    QCOMPARE(seq.w().start_caption->text(), QString("First image:"));
    QCOMPARE(seq.w().end_caption->text(), QString("Last image:"));
    QCOMPARE(seq.w().end_field->text(), QString("12"));
    // A number past the last image is corrected to 12, whereas the 2.5 typed next is no image
    // number at all and leaves the start at 1.
    seq.type(seq.w().end_field, "13");
    QCOMPARE(seq.w().end_field->text(), QString("12"));
    QCOMPARE(seq.w().notice_label->text(), QString("Last image: there are 12 images, so it is set to 12."));
    seq.type(seq.w().start_field, "2.5");
    QCOMPARE(seq.w().start_field->text(), QString("1"));
    QCOMPARE(seq.w().notice_label->text(),
             QString("First image: not an image number. Type a whole number from 1 to 12."));
    seq.type(seq.w().start_field, "3");
    seq.type(seq.w().end_field, "10");
    QVERIFY(seq.settled());
    // The end was typed last, so the last kept image is on show. Images 3 to 10, both included,
    // are 8.
    QCOMPARE(seq.shown_frame(), 10);
    QCOMPARE(seq.w().length_label->text(), QString("Images: 8"));
    QCOMPARE(seq.w().notice_label->text(), QString());
    seq.click(seq.w().apply_button);
    // The fields count from 1 and include the last image, while the stored range counts from 0 and
    // excludes its end: first image 3 becomes 2.0, last image 10 stays 10.0, and 10 - 2 gives the
    // 8 images.
    QCOMPARE(s->input_list().input_ranges().at(_manual_crop_key_for_images(images)), (InputRange{2.0, 10.0}));
    // The sequence is trimmed as a whole: the status names the images kept,
    // and the list greys the ones left out instead of marking the first.
    QCOMPARE(main_rows(s).front(), QString("f1.png"));
    QCOMPARE(s.files().trim_status_label->text(), QString("Trim: images 3–10 of 12"));
    QListWidget* list = s.files().video_listbox;
    const QColor greyed = list->palette().color(QPalette::Disabled, QPalette::Text);
    for (int row = 0; row < 12; ++row) {
      // Rows count from 0, so images 1 and 2 are rows 0 and 1, and images 11 and 12 are rows 10
      // and 11.
      const bool left_out = row < 2 || row >= 10;
      QCOMPARE(list->item(row)->foreground().color() == greyed, left_out);
      QCOMPARE(list->item(row)->toolTip().endsWith("This image lies outside the trim and is not used."), left_out);
    }
  }

  void stepsSetsBoundsHereDragsHandlesAndPlaysInALoop() {
    AppUnderTest t;
    const std::string video = t.path("clip.mp4");
    // H.264 with B-frames, as cameras and screen recorders write it.
    vistrel::testing::write_video(video, {.frames = 60, .fps = 20.0, .fourcc = cv::VideoWriter::fourcc('a', 'v', 'c', '1')});
    t->input_list().add_media_paths({video});
    Dialog d(t);
    QVERIFY(d.settled());
    QCOMPARE(d.shown_frame(), 0);
    // B-frames are stored in a different order from the one they are shown in, so each step is
    // checked by the number in the picture. Waiting after each click keeps one step from
    // overtaking the last.
    for (int frame = 1; frame <= 3; ++frame) {
      d.click(d.w().next_button);
      QVERIFY(d.settled());
      QCOMPARE(d.shown_frame(), frame);
    }
    d.click(d.w().set_start_button);
    // The start is the time of the shown frame itself: frame 3 at 20 fps is 0.150 s.
    QCOMPARE(d.w().start_field->text(), QString("0:00:00.150"));
    d.type(d.w().start_field, "1.3");  // frame 26
    QVERIFY(d.settled());
    QCOMPARE(d.shown_frame(), 26);
    d.click(d.w().previous_button);
    QVERIFY(d.settled());
    QCOMPARE(d.shown_frame(), 25);
    // Stepping back from frame 26 gave frame 25, so the new start is 25 / 20 = 1.250 s.
    d.click(d.w().set_start_button);
    QCOMPARE(d.w().start_field->text(), QString("0:00:01.250"));
    for (int frame = 26; frame <= 27; ++frame) {
      d.click(d.w().next_button);
      QVERIFY(d.settled());
      QCOMPARE(d.shown_frame(), frame);
    }
    d.click(d.w().set_end_button);  // frame 27 is the last kept: the end lies at frame 28
    QCOMPARE(d.w().end_field->text(), QString("0:00:01.400"));
    // Frames 25, 26 and 27 at 0.05 s each make 0.150 s, the same as 1.400 - 1.250.
    QCOMPARE(d.w().length_label->text(), QString("Length: 0:00:00.150"));

    // Dragging the end handle to the far right opens the range to the input's end.
    TrimTimeline* timeline = d.w().timeline;
    // The target is the widget's full width, at or beyond the place of the input's end, and the
    // bound has to stop at 3 s.
    drag(timeline, timeline->x_of(d.dialog->editor().end()), timeline->width());
    QVERIFY(d.settled());
    QCOMPARE(d.w().end_field->text(), QString("0:00:03.000"));
    QCOMPARE(d.shown_frame(), 59);
    // The start handle dragged to the middle shows the frame it keeps first.
    drag(timeline, timeline->x_of(d.dialog->editor().start()), timeline->x_of(1.5));
    QVERIFY(d.settled());
    const double start = d.dialog->editor().start();
    // A pixel stands for a stretch of time, so the handle lands only near 1.5. The frame is
    // therefore worked out from the start actually reached.
    QVERIFY2(std::abs(start - 1.5) < 0.1, qPrintable(QString::number(start)));
    // The first kept frame is the first one that begins at or after the start. A start of 1.512 s
    // gives 30.24 and so frame 31. The small subtraction keeps a result a hair above 30, caused by
    // rounding, from becoming 31.
    QCOMPARE(d.shown_frame(), static_cast<int>(std::ceil(start * 20 - 1e-6)));
    // A press on the groove away from the handles shows the frame there.
    drag(timeline, timeline->x_of(0.5), timeline->x_of(0.5));
    QVERIFY(d.settled());
    QCOMPARE(d.shown_frame(), static_cast<int>(std::ceil(timeline->place_of(timeline->x_of(0.5)) * 20 - 1e-6)));

    // Playing shows only frames inside the range and goes round again.
    d.type(d.w().start_field, "2");
    d.type(d.w().end_field, "2.5");
    QVERIFY(d.settled());
    d.click(d.w().play_button);
    QVERIFY(d.dialog->playing());
    QCOMPARE(d.w().play_button->text(), QString("Stop"));
    // Holds the frame at each change, so a frame seen on several polls in a row counts once. A
    // second 40 can then only appear after another frame came between, which proves the loop.
    std::vector<int> seen;
    QVERIFY(QTest::qWaitFor(
        [&] {
          const int frame = d.shown_frame();
          if (seen.empty() || seen.back() != frame) seen.push_back(frame);
          return std::count(seen.begin(), seen.end(), 40) >= 2;
        },
        20000));
    d.click(d.w().play_button);
    QVERIFY(!d.dialog->playing());
    QCOMPARE(d.w().play_button->text(), QString("Play Range"));
    // 2 s to 2.5 s at 20 fps is frames 40 to 49, as frame 50 begins exactly at the exclusive end.
    for (int frame : seen) QVERIFY2(frame >= 40 && frame < 50, qPrintable(QString::number(frame)));
    QVERIFY(std::count(seen.begin(), seen.end(), 49) >= 1);
    QVERIFY(d.errors->isEmpty());
  }

  void theRangeReachesTheRun() {
    AppUnderTest t;
    const std::string video = t.path("clip.avi");
    vistrel::testing::write_video(video, {.frames = 40, .fps = 10.0});
    t->input_list().add_media_paths({video});
    {
      // The dialog lives only in this block, so the run below can get the range only from what
      // Apply stored in the input list.
      Dialog d(t);
      QVERIFY(d.settled());
      d.type(d.w().start_field, "1.2");
      d.type(d.w().end_field, "2");
      d.click(d.w().apply_button);
      d.click(d.w().close_button);
    }
    const auto done = std::make_shared<bool>(false);
    // Started before the run, so that the closer is already armed when the completion dialog
    // opens.
    keep_closing_dialogs(done);
    RunController& run = t->run_controller();
    run.start_extraction();
    QVERIFY(QTest::qWaitFor([&] { return !run._is_processing_running(); }, 120000));
    *done = true;
    std::vector<std::filesystem::path> stills;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(t.path("output")))
      if (entry.path().extension() == ".jpg") stills.push_back(entry.path());
    // A directory iterator promises no order, so the paths are sorted before the frames are
    // compared as a sequence.
    std::sort(stills.begin(), stills.end());
    std::vector<int> frames;
    for (const auto& still : stills) frames.push_back(vistrel::testing::frame_index(cv::imread(still.string())));
    // 1.2 s at 10 fps is frame 12, and the exclusive end at 2.0 s leaves 19 as the last: 8 stills.
    // The numbers are read from the saved pictures, not taken from their names.
    QCOMPARE(frames, (std::vector<int>{12, 13, 14, 15, 16, 17, 18, 19}));
    QVERIFY2(t.log().contains("Using the range 0:00:01.200 to 0:00:02.000."), qPrintable(t.log()));
  }

  void theWindowsButtonOpensTheDialogOnlyWithInputs() {
    AppUnderTest t;
    QVERIFY(!t.files().trim_settings_button->isEnabled());
    QCOMPARE(t.files().trim_status_label->text(), QString("Trim: not set"));
    QString box;
    // Registered before the dialog is opened, because a modal dialog keeps the opening call from
    // returning until it is closed. The callback must close it, and it may fill locals by
    // reference since they outlive that call.
    vistrel::testing::on_next_modal([&](QWidget* modal) {
      if (auto* message = qobject_cast<QMessageBox*>(modal)) box = message->text();
      modal->close();
    });
    // Called directly, because without inputs the button is disabled and a click on it would do
    // nothing.
    t->trim().open_trim_dialog();
    QTRY_COMPARE(box, QString("Add video, animation, or image files before setting a trim."));

    const std::string video = t.path("clip.avi");
    vistrel::testing::write_video(video, {.frames = 5});
    t->input_list().add_media_paths({video});
    QVERIFY(t.files().trim_settings_button->isEnabled());
    QString title;
    vistrel::testing::on_next_modal([&](QWidget* modal) {
      title = modal->windowTitle();
      modal->close();
    });
    QTest::mouseClick(t.files().trim_settings_button, Qt::LeftButton);
    QCOMPARE(title, QString("Trim Settings"));
    // Once the modal dialog has closed, the controls must no longer hand out a pointer to it.
    QVERIFY(!t->trim().dialog());
  }

  // Apply All Files gives the range to the inputs it reaches; a shorter one
  // keeps what it had, and the dialog says which and why.
  void applyAllLeavesShorterInputsAsTheyWereAndSaysSo() {
    AppUnderTest t;
    const std::string a = t.path("long.avi"), b = t.path("short.avi"), c = t.path("mid.avi");
    vistrel::testing::write_video(a, {.frames = 40, .fps = 10.0});
    vistrel::testing::write_video(b, {.frames = 10, .fps = 10.0});
    vistrel::testing::write_video(c, {.frames = 25, .fps = 10.0});
    t->input_list().add_media_paths({a, b, c});
    const std::string key_a = _manual_crop_key_for_media(a), key_b = _manual_crop_key_for_media(b),
                      key_c = _manual_crop_key_for_media(c);
    // Gives the shortest input a range of its own, so the test can tell one left as it was from
    // one that was cleared.
    t->input_list().set_input_range_for_key(key_b, InputRange{0.2, 0.5});
    Dialog d(t);
    QVERIFY(d.settled());
    // The three inputs last 4 s, 1 s and 2.5 s. A start at 2 s lies past the end of the second
    // only, so the other two receive the range.
    d.type(d.w().start_field, "2");
    d.type(d.w().end_field, "3");
    d.click(d.w().apply_all_button);
    // A reference to the live map, so the check after the second Apply All sees the new values
    // without asking for the map again.
    const InputRangeMap& ranges = t->input_list().input_ranges();
    QCOMPARE(ranges.at(key_a), (InputRange{2.0, 3.0}));
    QCOMPARE(ranges.at(key_b), (InputRange{0.2, 0.5}));  // untouched
    QCOMPARE(ranges.at(key_c), (InputRange{2.0, 3.0}));  // its end lies past it: the run keeps 2 s to its end
    QCOMPARE(*d.infos, (QStringList{"The range was applied to 2 of 3 inputs. These end before it starts and keep "
                                    "their own setting:\nshort.avi (Length: 0:00:01.000)"}));
    // Nothing to say when every input is reached.
    d.type(d.w().start_field, "0.5");
    d.click(d.w().apply_all_button);
    QCOMPARE(d.infos->size(), 1);
    QCOMPARE(ranges.at(key_b), (InputRange{0.5, 3.0}));
    QVERIFY(d.errors->isEmpty());
  }

  // An edit not applied stays with its input while the dialog is open, its
  // row says so, and closing asks: Cancel stays, Apply stores, Discard drops.
  void unappliedEditsAreKeptAndAskedAboutWhenClosing() {
    AppUnderTest t;
    const std::string a = t.path("a.avi"), b = t.path("b.avi");
    vistrel::testing::write_video(a, {.frames = 40, .fps = 10.0});
    vistrel::testing::write_video(b, {.frames = 30, .fps = 10.0});
    t->input_list().add_media_paths({a, b});
    const std::string key_a = _manual_crop_key_for_media(a), key_b = _manual_crop_key_for_media(b);
    {
      Dialog d(t);
      QVERIFY(d.settled());
      d.type(d.w().start_field, "1");
      QCOMPARE(d.rows(), (QStringList{"a.avi (not applied)", "b.avi"}));
      // Changing the row neither stores the edit nor asks about it; the edit waits in the dialog,
      // and the second input opens with its own untouched bounds.
      d.w().item_list->setCurrentRow(1);
      QVERIFY(d.settled());
      QCOMPARE(d.w().start_field->text(), QString("0:00:00.000"));
      d.type(d.w().end_field, "2");
      QCOMPARE(d.rows(), (QStringList{"a.avi (not applied)", "b.avi (not applied)"}));
      // Back on the first input, its edit is there still.
      d.w().item_list->setCurrentRow(0);
      QVERIFY(d.settled());
      QCOMPARE(d.w().start_field->text(), QString("0:00:01.000"));
      QCOMPARE(d.shown_frame(), 10);
      QVERIFY(t->input_list().input_ranges().empty());

      *d.answer = TrimDialog::UnappliedAnswer::cancel;
      QTest::keyClick(d.dialog, Qt::Key_Escape);
      QCOMPARE(d.asked->size(), 1);
      // One question covers both inputs, including the one that is not on show.
      QCOMPARE(d.asked->front(), QString("The range of these inputs was changed but not applied:\na.avi\nb.avi\n\n"
                                         "Apply the changes before closing?"));
      // After Cancel the dialog stays open, nothing is stored, and the edit is still in the field.
      QVERIFY(d.dialog->isVisible());
      QVERIFY(t->input_list().input_ranges().empty());
      QCOMPARE(d.w().start_field->text(), QString("0:00:01.000"));

      *d.answer = TrimDialog::UnappliedAnswer::apply;
      // Applying here stores the waiting edits of both inputs. Each was changed on one side only,
      // so the other side is stored as open.
      d.click(d.w().close_button);
      QCOMPARE(d.asked->size(), 2);
      QVERIFY(!d.dialog->isVisible());
      QCOMPARE(t->input_list().input_ranges().at(key_a), (InputRange{1.0, std::nullopt}));
      QCOMPARE(t->input_list().input_ranges().at(key_b), (InputRange{std::nullopt, 2.0}));
    }
    {
      // Applied edits leave nothing to ask about; a discarded one is dropped.
      Dialog d(t);
      QVERIFY(d.settled());
      d.type(d.w().start_field, "2");
      d.click(d.w().apply_button);
      QCOMPARE(d.rows(), (QStringList{"a.avi [trim]", "b.avi [trim]"}));
      // A second edit on top of the applied start of 2 s. Discard drops only this one, so 2.0
      // stays stored and 3.0 never gets there.
      d.type(d.w().start_field, "3");
      d.click(d.w().close_button);
      QCOMPARE(d.asked->size(), 1);
      QCOMPARE(t->input_list().input_ranges().at(key_a), (InputRange{2.0, std::nullopt}));
    }
    {
      // Opening and closing without an edit asks nothing, even though both inputs have stored
      // ranges.
      Dialog d(t);
      QVERIFY(d.settled());
      d.click(d.w().close_button);
      QVERIFY(d.asked->isEmpty());
    }
  }

  // The timeline takes the usual editor keys once it has the focus, which
  // it has when the dialog opens.
  void theTimelineTakesTheEditorKeys() {
    AppUnderTest t;
    const std::string video = t.path("clip.avi");
    vistrel::testing::write_video(video, {.frames = 60, .fps = 20.0});
    t->input_list().add_media_paths({video});
    Dialog d(t);
    QVERIFY(d.settled());
    QCOMPARE(d.dialog->focusWidget(), d.w().timeline.data());
    QCOMPARE(d.key(Qt::Key_Right), 1);
    QCOMPARE(d.key(Qt::Key_Right), 2);
    QCOMPARE(d.key(Qt::Key_Left), 1);
    // A second at 20 fps is 20 frames, so Shift leads from frame 1 to 21 and back again.
    QCOMPARE(d.key(Qt::Key_Right, Qt::ShiftModifier), 21);  // a second on
    QCOMPARE(d.key(Qt::Key_Left, Qt::ShiftModifier), 1);
    QCOMPARE(d.key(Qt::Key_End), 59);
    QCOMPARE(d.key(Qt::Key_Home), 0);
    d.key(Qt::Key_Right);
    d.key(Qt::Key_Right);
    QCOMPARE(d.key(Qt::Key_I), 2);
    QCOMPARE(d.w().start_field->text(), QString("0:00:00.100"));
    QCOMPARE(d.key(Qt::Key_Right, Qt::ShiftModifier), 22);
    // O keeps the shown frame inside the range, so the end lies where the next one begins: 23 / 20
    // = 1.150 s.
    QCOMPARE(d.key(Qt::Key_O), 22);
    QCOMPARE(d.w().end_field->text(), QString("0:00:01.150"));  // frame 22 is the last kept
    // Sent directly and not through key(), which waits for a settled frame, while playback goes on
    // changing it.
    QTest::keyClick(d.w().timeline, Qt::Key_Space);
    QVERIFY(d.dialog->playing());
    QTest::keyClick(d.w().timeline, Qt::Key_Space);
    QVERIFY(!d.dialog->playing());
    // A click on the preview gives the keys back to the timeline.
    d.w().start_field->setFocus();
    QTest::mouseClick(d.w().canvas, Qt::LeftButton);
    QCOMPARE(d.dialog->focusWidget(), d.w().timeline.data());

    // On a sequence a jump is ten images.
    AppUnderTest s;
    std::filesystem::create_directories(s.path("seq"));
    std::vector<std::string> images;
    for (int i = 1; i <= 12; ++i) {
      images.push_back(s.path("seq/f" + std::to_string(i) + ".png"));
      cv::imwrite(images.back(), vistrel::testing::index_frame(i));
    }
    s->input_list().add_image_paths(images);
    Dialog seq(s);
    QVERIFY(seq.settled());
    QCOMPARE(seq.key(Qt::Key_Right, Qt::ShiftModifier), 11);  // image 11
    // Ten on from 11 would be 21, but the sequence has 12 images, so the jump stops at the last.
    QCOMPARE(seq.key(Qt::Key_Right, Qt::ShiftModifier), 12);  // the last
    QCOMPARE(seq.key(Qt::Key_Home), 1);
    QVERIFY(d.errors->isEmpty() && seq.errors->isEmpty());
  }

  // A range of one frame draws its handles side by side: the start's left
  // of its place, the end's right of it, and each is taken where it is drawn.
  void aOneFrameRangeKeepsBothHandlesApart() {
    AppUnderTest t;
    const std::string video = t.path("clip.avi");
    // 500 frames at 10 fps last 50 s, so one frame of 0.1 s is only 1/500 of the time shown. On a
    // timeline 1000 pixels wide that would be 2 pixels.
    vistrel::testing::write_video(video, {.frames = 500, .fps = 10.0, .size = {48, 32}});
    t->input_list().add_media_paths({video});
    Dialog d(t);
    QVERIFY(d.settled());
    d.type(d.w().start_field, "20");
    d.type(d.w().end_field, "20.1");
    QVERIFY(d.settled());
    TrimTimeline* timeline = d.w().timeline;
    const int start_x = timeline->x_of(20.0), end_x = timeline->x_of(20.1);
    // Makes sure that the case really arises: with a wider gap the handles would not crowd each
    // other, and the rest would hold for any range.
    QVERIFY(end_x - start_x < 9);  // handles centred on their places would lie on each other
    // The handle is taken 4 pixels left of its place, where the start is drawn. The target is
    // shifted by the same 4 pixels, so the travel equals the distance between 20 s and 10 s.
    drag(timeline, start_x - 4, timeline->x_of(10.0) - 4);
    QVERIFY(d.settled());
    QVERIFY2(std::abs(d.dialog->editor().start() - 10.0) < 0.25, qPrintable(d.w().start_field->text()));
    // The end must not have moved, which shows that the press took the start handle although both
    // lie within a few pixels.
    QCOMPARE(d.w().end_field->text(), QString("0:00:20.100"));
    // The mirror case: the end is taken 4 pixels to the right of its place. The start is checked
    // again afterwards, as it must stay near 10 s.
    drag(timeline, end_x + 4, timeline->x_of(30.0) + 4);
    QVERIFY(d.settled());
    QVERIFY2(std::abs(d.dialog->editor().end() - 30.0) < 0.25, qPrintable(d.w().end_field->text()));
    QVERIFY2(std::abs(d.dialog->editor().start() - 10.0) < 0.25, qPrintable(d.w().start_field->text()));
  }

  // Trim... opens on the input chosen in the window's list; a row of an
  // image sequence stands for the sequence.
  void theDialogOpensOnTheSelectedInput() {
    AppUnderTest t;
    std::vector<std::string> videos;
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
      videos.push_back(t.path(name));
      vistrel::testing::write_video(videos.back(), {.frames = 5});
    }
    t->input_list().add_media_paths(videos);
    QListWidget* list = t.files().video_listbox;
    // The click returns only after the modal dialog has been closed, so the index is filled in by
    // then. It stays -1 if no trim dialog was there to ask.
    const auto opened_on = [&] {
      int index = -1;
      vistrel::testing::on_next_modal([&](QWidget* modal) {
        if (TrimDialog* dialog = t->trim().dialog()) index = dialog->current_index();
        modal->close();
      });
      QTest::mouseClick(t.files().trim_settings_button, Qt::LeftButton);
      return index;
    };
    QCOMPARE(opened_on(), 0);
    list->setCurrentRow(2);
    QCOMPARE(opened_on(), 2);
    // Clearing the selection leaves row 2 as the current row, and selecting an item does not
    // change that. Opening on 1 therefore shows that the selection decides, not the current row.
    list->clearSelection();
    list->item(1)->setSelected(true);
    QCOMPARE(opened_on(), 1);
    list->clearSelection();
    // With nothing selected the dialog falls back to the first input, although row 2 is still the
    // current one.
    QCOMPARE(opened_on(), 0);
  }

  // The window's list rows and buttons explain themselves.
  void listRowsAndButtonsHaveTooltips() {
    AppUnderTest t;
    const std::string video = t.path("clip.avi");
    vistrel::testing::write_video(video, {.frames = 5});
    t->input_list().add_media_paths({video});
    // Stored directly, without the dialog: the row's tooltip has to follow the input list
    // whichever way a range gets in. The open end is what the text calls "to the end".
    t->input_list().set_input_range_for_key(_manual_crop_key_for_media(video), InputRange{0.1, std::nullopt});
    QCOMPARE(t.files().video_listbox->item(0)->toolTip(),
             QString::fromStdString(video) + "\nTrim: 0:00:00.100 to the end");
    QCOMPARE(t.files().trim_settings_button->toolTip(), QString("Set where each input starts and ends (in and out points)."));
    QCOMPARE(t.files().crop_settings_button->toolTip(),
             QString("Draw the part of the picture to keep, for one input or for all of them."));
    // A second application in Japanese, to check that the tooltip goes through the translation as
    // well.
    AppUnderTest ja("", "ja");
    QCOMPARE(ja.files().trim_settings_button->toolTip(), QString::fromUtf8("入力ごとに使う部分の開始点と終了点を指定します。"));
  }
};

VISTREL_GUI_TEST(TrimDialogTest)
#include "trim_dialog_test.moc"
