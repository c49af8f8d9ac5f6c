// Drops on the input list: Qt's URI lists and the brace/quote text form, the
// hover colour, and refusal during a run.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "gui/app_fixture.h"
#include "gui/gui_test_registry.h"
#include "gui/inputs/input_drop_zone.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::AppUnderTest;
using Paths = std::vector<std::string>;

namespace {

// Sends synthetic drag and drop events to the area around the input list in a whole application
// window, then checks paths, log, remembered folders and the list's background. Payloads come from
// uri_list or text and go through drop, which plays enter and drop in that order and frees them;
// the leave test sends its own events instead. Each test builds its own AppUnderTest, so neither
// list nor log carries over.
QColor list_background(const AppUnderTest& t) { return t.files().video_listbox->palette().color(QPalette::Base); }

// Drags `data` onto the list area and drops it, checking the hover colour on the way.
void drop(AppUnderTest& t, QMimeData* data) {
  InputDropZone* zone = t.files().list_area;
  const QPoint middle = zone->rect().center();
  // A file manager proposing a move gets a copy: nothing may delete the source.
  QDragEnterEvent enter(middle, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  // Proposing a move first gives the later comparison its meaning: the event can only read
  // CopyAction if the zone changed it.
  enter.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(zone, &enter);
  QVERIFY(enter.isAccepted());
  QCOMPARE(enter.dropAction(), Qt::CopyAction);
  QCOMPARE(list_background(t), QColor(0xE6, 0xF3, 0xFF));
  QDropEvent dropped(middle, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  dropped.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(zone, &dropped);
  QCOMPARE(dropped.dropAction(), Qt::CopyAction);
  QCOMPARE(list_background(t), QColor(Qt::white));
  // Both events hold just a pointer to the payload, so it is freed after the second delivery.
  // Callers hand over ownership and must not touch it again.
  delete data;
}

QMimeData* uri_list(const Paths& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const auto& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
  data->setUrls(urls);
  return data;
}

// Sets no URLs, so the zone has only the text to work from.
QMimeData* text(const std::string& value) {
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(value));
  return data;
}

}  // namespace

class DragAndDropTest : public QObject {
  Q_OBJECT

 private slots:
  void droppedFilesAndFoldersAreAdded() {
    AppUnderTest t;
    QVERIFY(t.files().list_area->acceptDrops());
    QVERIFY(!t.files().video_listbox->acceptDrops());  // drops land on the area around it
    const std::string clip = t.file("My Clips/a b.mp4");
    drop(t, uri_list({clip, t.path("missing.mov")}));
    QCOMPARE(t->input_list().video_paths(), Paths{clip});
    QCOMPARE(t->input_list().last_video_dir(), std::filesystem::path(t.path("My Clips")));
    // The order counts as well: missing paths are reported first, then the list's own line, then
    // the total for the drop.
    QCOMPARE(t.log(), QString("Skipped 1 missing path(s) from drag and drop.\nAdded 1 video file(s)\n"
                              "Added 1 file(s) from drag and drop.\n"));
    QCOMPARE(t.files().video_listbox->item(0)->text(), QString("a b.mp4"));

    // Braces keep a path with blanks together; a folder adds the files directly in it.
    t->input_controls().clear_videos();
    t.reporting().result_text->clear();
    t.file("seq/f10.png");
    t.file("seq/f9.png");
    t->input_controls().ask_yes_no = [](const QString&, const QString&) { return true; };
    drop(t, text(std::string("{").append(t.path("seq")).append("}")));
    // Numbers inside names compare by value: as plain text f10 would come before f9, since 1 sorts
    // before 9.
    QCOMPARE(t->input_list().video_paths(), (Paths{t.path("seq/f9.png"), t.path("seq/f10.png")}));
    QCOMPARE(t->input_list().last_image_dir(), std::filesystem::path(t.path("seq")));
    QVERIFY(t.log().endsWith("Added 2 file(s) from drag and drop.\n"));
  }

  void declinedSwitchAddsNothing() {
    AppUnderTest t;
    const std::string clip = t.file("a.mp4");
    t->input_controls().add_videos_to_list({clip});
    // The list already holds a video, so the image raises the switch question; the no keeps a.mp4,
    // and the drop still logs its total, 0.
    t->input_controls().ask_yes_no = [](const QString&, const QString&) { return false; };
    t.reporting().result_text->clear();
    drop(t, uri_list({t.file("x.png")}));
    QCOMPARE(t->input_list().video_paths(), Paths{clip});
    QCOMPARE(t.log(), QString("Added 0 file(s) from drag and drop.\n"));
  }

  void dropsDuringARunAreRefused() {
    AppUnderTest t;
    t->run_controller().begin_run();
    QVERIFY(!t.files().video_listbox->isEnabled());
    // The helper also checks acceptance, copy action and hover colour, so even during a run the
    // zone takes the drag and refuses only the contents.
    drop(t, uri_list({t.file("a.mp4")}));
    QVERIFY(t->input_list().video_paths().empty());
    QCOMPARE(t.log(), QString("Inputs cannot be changed while processing.\n"));
  }

  void leavingRestoresTheColour() {
    AppUnderTest t;
    // Nothing is dropped here, so the test keeps the payload; declared before the events, it
    // outlives the one that points at it.
    auto data = std::make_unique<QMimeData>();
    data->setText("x");
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.files().list_area, &enter);
    QCOMPARE(list_background(t), QColor(0xE6, 0xF3, 0xFF));
    QDragLeaveEvent leave;
    QApplication::sendEvent(t.files().list_area, &leave);
    QCOMPARE(list_background(t), QColor(Qt::white));
  }
};

VISTREL_GUI_TEST(DragAndDropTest)
#include "drag_and_drop_test.moc"
