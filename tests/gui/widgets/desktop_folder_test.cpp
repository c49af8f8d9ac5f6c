// Opening a folder from the window: what the user is told when it cannot be done.
#include <QTest>

#include "gui/gui_test_registry.h"
#include "gui/widgets/desktop_folder.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

using namespace vistrel;

class DesktopFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void aMissingOrUnsetFolderIsToldInABox() {
    testing::TempDir dir;
    testing::RecordingReporter reporter;
    QVERIFY(!gui::open_folder_in_desktop("", reporter));
    QVERIFY(!gui::open_folder_in_desktop((dir.path() / "gone").string(), reporter));
    const auto boxes = reporter.of_kind(testing::ReportEvent::Kind::box_error);
    QCOMPARE(boxes.size(), std::size_t{2});
    QCOMPARE(boxes[0].text, std::string("Folder Not Found|Could not find the output folder:\nNot set"));
    QCOMPARE(boxes[1].text, "Folder Not Found|Could not find the output folder:\n" + (dir.path() / "gone").string());
  }
};

VISTREL_GUI_TEST(DesktopFolderTest)
#include "desktop_folder_test.moc"
