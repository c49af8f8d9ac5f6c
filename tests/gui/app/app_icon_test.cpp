// The program's icon: the compiled-in picture first, app.ico from the
// resource folder when that is missing, nothing when neither reads.
#include <QImage>
#include <QMainWindow>
#include <QTest>

#include "gui/app/app_icon.h"
#include "gui/app_fixture.h"
#include "gui/gui_test_registry.h"
#include "support/temp_dir.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::TempDir;

namespace {

// A two-size .ico, so that the test can tell the file's icon from the compiled-in one.
void write_ico(const std::filesystem::path& path) {
  QImage image(48, 48, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QVERIFY(image.save(QString::fromStdString(path.string()), "ICO"));
}

}  // namespace

class AppIconTest : public QObject {
  Q_OBJECT

 private slots:
  void theFirstReadablePictureIsTheIcon_data() {
    QTest::addColumn<QString>("embedded");
    QTest::addColumn<QString>("icon_file");  // "ico", "garbage" or "missing"
    QTest::addColumn<QString>("expected");   // "embedded", "file" or "none"
    QTest::newRow("compiled-in picture wins over the file") << EMBEDDED_ICON << "ico" << "embedded";
    QTest::newRow("compiled-in picture without a file") << EMBEDDED_ICON << "missing" << "embedded";
    QTest::newRow("no compiled-in picture: the file") << ":/vistrel/absent.png" << "ico" << "file";
    QTest::newRow("unreadable file and no picture") << ":/vistrel/absent.png" << "garbage" << "none";
    QTest::newRow("neither exists") << ":/vistrel/absent.png" << "missing" << "none";
  }

  void theFirstReadablePictureIsTheIcon() {
    QFETCH(QString, embedded);
    QFETCH(QString, icon_file);
    QFETCH(QString, expected);
    TempDir dir;
    const auto ico = dir / "app.ico";
    if (icon_file == "ico") write_ico(ico);
    if (icon_file == "garbage") vistrel::testing::write_file(ico, "not an icon");

    const QIcon icon = load_app_icon(embedded, ico);
    QCOMPARE(icon.isNull(), expected == "none");
    if (expected == "none") return;
    QVERIFY(!icon.pixmap(32).isNull());
    // The compiled-in picture is the program's 256 px artwork; the test file is 48 px.
    QCOMPARE(icon.availableSizes().contains(QSize(48, 48)), expected == "file");
  }

  // Built from a base folder without app.ico, the window still carries the
  // compiled-in icon, which the window manager shows in the title bar.
  void theWindowShowsTheCompiledInIcon() {
    vistrel::testing::AppUnderTest t;
    QVERIFY(!std::filesystem::exists(t.dir->path() / "app.ico"));
    QVERIFY(!t.window->windowIcon().pixmap(32).isNull());
    QVERIFY(!QApplication::windowIcon().pixmap(32).isNull());
  }
};

VISTREL_GUI_TEST(AppIconTest)
#include "app_icon_test.moc"
