// Where a window opens and how small it may become, on the screens people
// use: the wanted size where the screen's free area holds it, else what the
// area holds, never beyond the area, and centred in it.
#include <QTest>

#include "gui/gui_test_registry.h"
#include "gui/widgets/window_fit.h"

using namespace vistrel::gui;

namespace {

const QSize MAIN_WINDOW{1200, 900};
const QSize MAIN_MINIMUM{1100, 820};
const QSize DIALOG{1040, 760};
const QSize DIALOG_MINIMUM{900, 650};
// A title bar and thin borders, as a window manager draws them.
const QMargins DECORATED{1, 20, 1, 1};

}  // namespace

class WindowFitTest : public QObject {
  Q_OBJECT

 private slots:
  void theWindowKeepsItsSizeWhereTheScreenHoldsIt_data() {
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("wanted_minimum");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QPoint>("position");

    // Before the window is shown its frame is unknown: the centring of a
    // screen that holds the window is the plain one.
    QTest::newRow("1920 x 1080, frame not yet known")
        << MAIN_WINDOW << MAIN_MINIMUM << QRect(0, 0, 1920, 1080) << QMargins() << MAIN_WINDOW << MAIN_MINIMUM
        << QPoint(360, 90);
    QTest::newRow("1920 x 1080 with a 40 px task bar")
        << MAIN_WINDOW << MAIN_MINIMUM << QRect(0, 0, 1920, 1040) << DECORATED << MAIN_WINDOW << MAIN_MINIMUM
        << QPoint(359, 59);
    QTest::newRow("1366 x 768: the height is the screen's")
        << MAIN_WINDOW << MAIN_MINIMUM << QRect(0, 0, 1366, 768) << DECORATED << QSize(1200, 747)
        << QSize(1100, 747) << QPoint(82, 0);
    QTest::newRow("1280 x 800 with a 27 px top panel")
        << MAIN_WINDOW << MAIN_MINIMUM << QRect(0, 27, 1280, 773) << DECORATED << QSize(1200, 752)
        << QSize(1100, 752) << QPoint(39, 27);
    QTest::newRow("1920 x 1080 at 150 %")
        << MAIN_WINDOW << MAIN_MINIMUM << QRect(0, 0, 1280, 720) << DECORATED << QSize(1200, 699)
        << QSize(1100, 699) << QPoint(39, 0);
    QTest::newRow("2560 x 1440 at 175 %")
        << MAIN_WINDOW << MAIN_MINIMUM << QRect(0, 0, 1463, 823) << DECORATED << QSize(1200, 802)
        << QSize(1100, 802) << QPoint(130, 0);
    QTest::newRow("1024 x 600: both dimensions are the screen's")
        << MAIN_WINDOW << MAIN_MINIMUM << QRect(0, 0, 1024, 600) << QMargins() << QSize(1024, 600)
        << QSize(1024, 600) << QPoint(0, 0);
    QTest::newRow("a second screen right of the first")
        << MAIN_WINDOW << MAIN_MINIMUM << QRect(1920, 0, 1280, 1024) << QMargins() << MAIN_WINDOW << MAIN_MINIMUM
        << QPoint(1960, 62);
    QTest::newRow("a screen above and left of the primary one")
        << MAIN_WINDOW << MAIN_MINIMUM << QRect(-1366, -768, 1366, 768) << DECORATED << QSize(1200, 747)
        << QSize(1100, 747) << QPoint(-1284, -768);
    QTest::newRow("a dialog on 1366 x 768 keeps its minimum")
        << DIALOG << DIALOG_MINIMUM << QRect(0, 0, 1366, 768) << DECORATED << QSize(1040, 747) << DIALOG_MINIMUM
        << QPoint(162, 0);
    QTest::newRow("a dialog on 1920 x 1080 at 150 %")
        << DIALOG << DIALOG_MINIMUM << QRect(0, 0, 1280, 720) << DECORATED << QSize(1040, 699) << DIALOG_MINIMUM
        << QPoint(119, 0);
  }

  void theWindowKeepsItsSizeWhereTheScreenHoldsIt() {
    QFETCH(QSize, wanted);
    QFETCH(QSize, wanted_minimum);
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    const WindowPlacement placement = place_window(wanted, wanted_minimum, available, frame);
    QTEST(placement.size, "size");
    QTEST(placement.minimum, "minimum");
    QTEST(placement.position, "position");
    // Nothing of the frame starts outside the free area.
    QVERIFY(available.contains(QRect(placement.position, placement.size.grownBy(frame))));
  }
};

VISTREL_GUI_TEST(WindowFitTest)
#include "window_fit_test.moc"
