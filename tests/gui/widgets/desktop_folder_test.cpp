// Opening a folder from the window: what the user is told when it cannot be done.
#include <QTest>

#include <sys/stat.h>

#include "core/dispatch/ui_dispatch_queue.h"
#include "gui/gui_test_registry.h"
#include "gui/widgets/desktop_folder.h"
#include "support/env_guard.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

using namespace vistrel;

class DesktopFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void aMissingOrUnsetFolderIsToldInABox() {
    testing::TempDir dir;
    testing::RecordingReporter reporter;
    QVERIFY(!gui::open_folder_in_desktop("", reporter, nullptr));
    QVERIFY(!gui::open_folder_in_desktop((dir.path() / "gone").string(), reporter, nullptr));
    const auto boxes = reporter.of_kind(testing::ReportEvent::Kind::box_error);
    QCOMPARE(boxes.size(), std::size_t{2});
    QCOMPARE(boxes[0].text, std::string("Folder Not Found|Could not find the output folder:\nNot set"));
    QCOMPARE(boxes[1].text, "Folder Not Found|Could not find the output folder:\n" + (dir.path() / "gone").string());
  }

#ifdef __linux__
  // The opener starts, finds no file manager and says so on its error output,
  // as xdg-open does on a desktop without one: the log tells it.
  void anOpenerThatFailsAfterStartingIsToldInTheLog() {
    testing::TempDir bin;
    testing::TempDir target;
    testing::EnvGuard env;
    const auto opener = bin.path() / "xdg-open";
    testing::write_file(opener, "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    ::chmod(opener.c_str(), 0755);
    env.set("PATH", bin.path().string());
    testing::RecordingReporter reporter;
    auto queue = std::make_shared<UiDispatchQueue>();
    const std::string folder = target.path().string();
    QVERIFY(gui::open_folder_in_desktop(folder, reporter, queue));
    QTRY_VERIFY(queue->drain() && !reporter.log_lines().empty());
    QCOMPARE(reporter.log_lines(), std::vector<std::string>{"Error: The folder could not be opened: " + folder +
                                                            " - xdg-open: no method available for opening '" +
                                                            folder + "'"});
    QVERIFY(reporter.of_kind(testing::ReportEvent::Kind::box_error).empty());
  }
#endif
};

VISTREL_GUI_TEST(DesktopFolderTest)
#include "desktop_folder_test.moc"
