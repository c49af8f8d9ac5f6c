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

struct Dialog {
  QPointer<TrimDialog> dialog;
  std::shared_ptr<QStringList> errors = std::make_shared<QStringList>();
  explicit Dialog(AppUnderTest& t) {
    dialog = new TrimDialog(t->input_list()._manual_crop_items(), t->input_list(), t->translator(), FontSet{},
                            t.window);
    dialog->show_error = [errors = errors](const QString&, const QString& body) { errors->append(body); };
    dialog->show();
  }
  ~Dialog() { delete dialog.data(); }
  const TrimDialogWidgets& w() const { return dialog->widgets(); }
  // Waits until nothing is being read, and a frame is shown.
  bool settled() const {
    return QTest::qWaitFor([this] { return !dialog->loading(); }, 20000) && dialog->shown_place().has_value();
  }
  int shown_frame() const { return vistrel::testing::frame_index(dialog->shown_picture()); }
  void type(QLineEdit* field, const QString& text) const {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  void click(QPushButton* button) const { QTest::mouseClick(button, Qt::LeftButton); }
  QStringList rows() const {
    QStringList texts;
    for (int i = 0; i < w().item_list->count(); ++i) texts << w().item_list->item(i)->text();
    return texts;
  }
};

QStringList main_rows(AppUnderTest& t) {
  QStringList texts;
  for (int i = 0; i < t.files().video_listbox->count(); ++i) texts << t.files().video_listbox->item(i)->text();
  return texts;
}

void mouse(QWidget* widget, QEvent::Type type, int x, Qt::MouseButtons held) {
  const QPointF local(x, widget->height() / 2.0);
  QMouseEvent event(type, local, widget->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void drag(QWidget* widget, int from, int to) {
  mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
  mouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  mouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
  mouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Accepts every dialog a run opens (the completion dialog) until `done`.
void keep_closing_dialogs(std::shared_ptr<bool> done) {
  QTimer::singleShot(50, [done] {
    if (*done) return;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->close();
    keep_closing_dialogs(done);
  });
}

}  // namespace

class TrimDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void applyApplyAllClearAndClearAllMarkTheLists() {
    AppUnderTest t;
    const std::string a = t.path("a.avi"), b = t.path("b.avi");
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
    const std::string key_a = _manual_crop_key_for_media(a), key_b = _manual_crop_key_for_media(b);
    QCOMPARE(t->input_list().input_ranges().at(key_a), (InputRange{1.0, 2.5}));
    QCOMPARE(d.rows(), (QStringList{"a.avi [trim]", "b.avi"}));
    QCOMPARE(main_rows(t), (QStringList{"a.avi [trim]", "b.avi"}));
    QCOMPARE(t.files().trim_status_label->text(), QString("Trim: 1/2 input(s) set"));

    d.click(d.w().apply_all_button);
    QCOMPARE(t->input_list().input_ranges().at(key_b), (InputRange{1.0, 2.5}));
    QCOMPARE(main_rows(t), (QStringList{"a.avi [trim]", "b.avi [trim]"}));
    QCOMPARE(t.files().trim_status_label->text(), QString("Trim: 2/2 input(s) set"));

    // The second input opens with its stored range, inside its own 2 s.
    d.w().item_list->setCurrentRow(1);
    QVERIFY(d.settled());
    QCOMPARE(d.w().start_field->text(), QString("0:00:01.000"));
    QCOMPARE(d.w().end_field->text(), QString("0:00:02.000"));
    QCOMPARE(d.shown_frame(), 10);
    d.click(d.w().clear_button);
    QCOMPARE(d.w().start_field->text(), QString("0:00:00.000"));
    QVERIFY(!t->input_list().input_ranges().contains(key_b));
    QCOMPARE(d.rows(), (QStringList{"a.avi [trim]", "b.avi"}));
    QCOMPARE(t.files().trim_status_label->text(), QString("Trim: 1/2 input(s) set"));

    d.click(d.w().clear_all_button);
    QVERIFY(t->input_list().input_ranges().empty());
    QCOMPARE(main_rows(t), (QStringList{"a.avi", "b.avi"}));
    QCOMPARE(t.files().trim_status_label->text(), QString("Trim: 0/2 input(s) set"));

    // A range applied and then closed without applying a change stays as applied.
    d.type(d.w().start_field, "0.5");
    d.click(d.w().apply_button);
    d.type(d.w().start_field, "1.5");
    d.click(d.w().close_button);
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
    struct Case {
      QLineEdit* field;
      QString typed;
      QString shown;   // the field's text afterwards
      double start, end;
      int frame;       // the frame shown: the first kept, or the last kept for the end
    } cases[] = {
        {d.w().start_field, "1.5", "0:00:01.500", 1.5, 5.0, 15},
        {d.w().start_field, "0:00:02.000", "0:00:02.000", 2.0, 5.0, 20},
        {d.w().end_field, "0:04", "0:00:04.000", 2.0, 4.0, 39},
        {d.w().start_field, "nonsense", "0:00:02.000", 2.0, 4.0, 39},  // refused: the field shows the start again
        {d.w().end_field, "9", "0:00:04.000", 2.0, 4.0, 39},           // past the input's end
        {d.w().end_field, "1", "0:00:02.100", 2.0, 2.1, 20},           // kept a frame after the start
    };
    for (const Case& c : cases) {
      d.type(c.field, c.typed);
      QVERIFY(d.settled());
      QCOMPARE(c.field->text(), c.shown);
      QCOMPARE(d.dialog->editor().start(), c.start);
      QVERIFY2(std::abs(d.dialog->editor().end() - c.end) < 1e-9, qPrintable(c.typed));
      QCOMPARE(d.shown_frame(), c.frame);
    }

    // An image sequence counts images from 1.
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
    QCOMPARE(seq.w().start_caption->text(), QString("First image:"));
    QCOMPARE(seq.w().end_caption->text(), QString("Last image:"));
    QCOMPARE(seq.w().end_field->text(), QString("12"));
    seq.type(seq.w().start_field, "3");
    seq.type(seq.w().end_field, "10");
    QVERIFY(seq.settled());
    QCOMPARE(seq.shown_frame(), 10);
    QCOMPARE(seq.w().length_label->text(), QString("Images: 8"));
    seq.click(seq.w().apply_button);
    QCOMPARE(s->input_list().input_ranges().at(_manual_crop_key_for_images(images)), (InputRange{2.0, 10.0}));
    QCOMPARE(main_rows(s).front(), QString("f1.png [trim]"));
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
    for (int frame = 1; frame <= 3; ++frame) {
      d.click(d.w().next_button);
      QVERIFY(d.settled());
      QCOMPARE(d.shown_frame(), frame);
    }
    d.click(d.w().set_start_button);
    QCOMPARE(d.w().start_field->text(), QString("0:00:00.150"));
    d.type(d.w().start_field, "1.3");  // frame 26
    QVERIFY(d.settled());
    QCOMPARE(d.shown_frame(), 26);
    d.click(d.w().previous_button);
    QVERIFY(d.settled());
    QCOMPARE(d.shown_frame(), 25);
    d.click(d.w().set_start_button);
    QCOMPARE(d.w().start_field->text(), QString("0:00:01.250"));
    for (int frame = 26; frame <= 27; ++frame) {
      d.click(d.w().next_button);
      QVERIFY(d.settled());
      QCOMPARE(d.shown_frame(), frame);
    }
    d.click(d.w().set_end_button);  // frame 27 is the last kept: the end lies at frame 28
    QCOMPARE(d.w().end_field->text(), QString("0:00:01.400"));
    QCOMPARE(d.w().length_label->text(), QString("Length: 0:00:00.150"));

    // Dragging the end handle to the far right opens the range to the input's end.
    TrimTimeline* timeline = d.w().timeline;
    drag(timeline, timeline->x_of(d.dialog->editor().end()), timeline->width());
    QVERIFY(d.settled());
    QCOMPARE(d.w().end_field->text(), QString("0:00:03.000"));
    QCOMPARE(d.shown_frame(), 59);
    // The start handle dragged to the middle shows the frame it keeps first.
    drag(timeline, timeline->x_of(d.dialog->editor().start()), timeline->x_of(1.5));
    QVERIFY(d.settled());
    const double start = d.dialog->editor().start();
    QVERIFY2(std::abs(start - 1.5) < 0.1, qPrintable(QString::number(start)));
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
      Dialog d(t);
      QVERIFY(d.settled());
      d.type(d.w().start_field, "1.2");
      d.type(d.w().end_field, "2");
      d.click(d.w().apply_button);
      d.click(d.w().close_button);
    }
    const auto done = std::make_shared<bool>(false);
    keep_closing_dialogs(done);
    RunController& run = t->run_controller();
    run.start_extraction();
    QVERIFY(QTest::qWaitFor([&] { return !run._is_processing_running(); }, 120000));
    *done = true;
    std::vector<std::filesystem::path> stills;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(t.path("output")))
      if (entry.path().extension() == ".jpg") stills.push_back(entry.path());
    std::sort(stills.begin(), stills.end());
    std::vector<int> frames;
    for (const auto& still : stills) frames.push_back(vistrel::testing::frame_index(cv::imread(still.string())));
    QCOMPARE(frames, (std::vector<int>{12, 13, 14, 15, 16, 17, 18, 19}));
    QVERIFY2(t.log().contains("Using the range 0:00:01.200 to 0:00:02.000."), qPrintable(t.log()));
  }

  void theWindowsButtonOpensTheDialogOnlyWithInputs() {
    AppUnderTest t;
    QVERIFY(!t.files().trim_settings_button->isEnabled());
    QCOMPARE(t.files().trim_status_label->text(), QString("Trim: not set"));
    QString box;
    vistrel::testing::on_next_modal([&](QWidget* modal) {
      if (auto* message = qobject_cast<QMessageBox*>(modal)) box = message->text();
      modal->close();
    });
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
    QVERIFY(!t->trim().dialog());
  }
};

VISTREL_GUI_TEST(TrimDialogTest)
#include "trim_dialog_test.moc"
