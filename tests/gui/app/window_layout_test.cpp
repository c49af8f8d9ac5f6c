// How the main window shares its space: what the smallest window still shows
// whole, where height beyond that goes, the log's size and font, and where the
// transparency threshold sits.
#include <QGroupBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "gui/app_fixture.h"
#include "gui/gui_test_registry.h"
#include "gui/inputs/input_list_box.h"
#include "gui/widgets/log_text_area.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::AppUnderTest;

namespace {

void show_at(AppUnderTest& t, QSize size) {
  t.window->show();
  t.window->resize(size);
  QVERIFY(QTest::qWaitForWindowExposed(t.window));
  QTRY_COMPARE(t.window->size(), size);
  QApplication::processEvents();
}

QScrollArea* sections_scroll(const AppUnderTest& t) {
  return t.window->findChild<QScrollArea*>("option_sections_scroll");
}

// Bottom edge of `widget` in the coordinates of `ancestor`.
int bottom_in(const QWidget* widget, const QWidget* ancestor) {
  return widget->mapTo(ancestor, QPoint(0, widget->height())).y();
}

double rows_shown(const AppUnderTest& t) {
  auto* list = static_cast<InputListBox*>(t.files().video_listbox.data());
  return double(list->viewport()->height()) / list->row_height();
}

}  // namespace

class WindowLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  // The tallest layouts of each language: animation formats add detail and
  // option rows, posting-site mode its preset rows. At the smallest window
  // the input list keeps five rows. Every English layout and the Japanese
  // still formats show all sections whole; the Japanese animation layouts are
  // taller than that window with five rows in the list, so their sections may
  // scroll, and scrolling brings the last one whole into view.
  void theSmallestWindowShowsEverySectionWholeOrScrollsToIt_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("fits");
    const QString site = "[Processing]\nfpsmode = -1\n\n[SiteOptimization]\nsitepresetkey = manual\n\n";
    for (const QString language : {"en", "ja"}) {
      for (const QString format : {"jpg", "png", "gif", "webp"})
        QTest::newRow(qPrintable(language + " " + format))
            << language << "[Output]\noutputformat = " + format + "\n\n"
            << (language == "en" || format == "jpg" || format == "png");
      QTest::newRow(qPrintable(language + " gif for a site with manual limits"))
          << language << "[Output]\noutputformat = gif\n\n" + site << (language == "en");
    }
  }

  void theSmallestWindowShowsEverySectionWholeOrScrollsToIt() {
    QFETCH(QString, language);
    QFETCH(QString, settings);
    QFETCH(bool, fits);
    AppUnderTest t(settings.toStdString(), language.toStdString());
    show_at(t, QSize(1100, 820));
    QScrollArea* scroll = sections_scroll(t);
    if (fits) QVERIFY(!scroll->verticalScrollBar()->isVisible());
    // The last section ends inside the visible part of the sections.
    auto* options = scroll->widget()->findChild<QGroupBox*>("options_group");
    scroll->ensureWidgetVisible(options, 0, 0);
    QVERIFY2(bottom_in(options, scroll->viewport()) <= scroll->viewport()->height(),
             qPrintable(QString::number(bottom_in(options, scroll->viewport()))));
    QVERIFY2(rows_shown(t) >= InputListBox::MINIMUM_ROWS, qPrintable(QString::number(rows_shown(t))));
    QCOMPARE(InputListBox::MINIMUM_ROWS, 5);
    const QWidget* frame = t.window->centralWidget();
    QCOMPARE(bottom_in(t.reporting().progress, frame), frame->height() - 15);
    QVERIFY(t.reporting().progress->width() >= 600);
  }

  // On a 1280 x 720 screen (1920 x 1080 at 150 %) the window opens within
  // the screen in its tallest layout; the option sections scroll while Start,
  // Stop, the status lines and the progress bar stay whole in view.
  void aWindowOnASmallScreenKeepsStartAndTheProgressInView() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QVERIFY(screens.size() >= 2);
    QScreen* laptop = screens[1];
    const QRect area = laptop->availableGeometry();
    QCOMPARE(area.size(), QSize(1280, 720));
    AppUnderTest t("[Output]\noutputformat = gif\n\n[Processing]\nfpsmode = -1\n\n"
                   "[SiteOptimization]\nsitepresetkey = manual\n\n",
                   "ja", laptop);
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window));
    QTRY_VERIFY2(area.contains(t.window->frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4").arg(t.window->frameGeometry().x()).arg(t.window->frameGeometry().y())
                                .arg(t.window->frameGeometry().width()).arg(t.window->frameGeometry().height())));
    QVERIFY(t.window->minimumSize().height() <= area.height());
    QApplication::processEvents();
    const ReportingWidgets& r = t.reporting();
    for (QWidget* widget : std::initializer_list<QWidget*>{r.extract_button, r.stop_button, r.overall_status_label,
                                                            r.status_label, r.progress}) {
      const QRect on_screen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
      QVERIFY2(area.contains(on_screen), qPrintable(widget->objectName()));
      QVERIFY2(widget->visibleRegion().boundingRect() == widget->rect(), qPrintable(widget->objectName()));
    }
    QScrollArea* scroll = sections_scroll(t);
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    auto* options = scroll->widget()->findChild<QGroupBox*>("options_group");
    scroll->ensureWidgetVisible(options, 0, 0);
    QVERIFY(bottom_in(options, scroll->viewport()) <= scroll->viewport()->height());
  }

  // Moved from the desktop to the laptop screen, a window at its start size
  // shrinks to what the laptop holds, and its minimum follows that screen.
  void aWindowMovedToASmallerScreenShrinksToIt() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QVERIFY(screens.size() >= 2);
    AppUnderTest t("", "en", screens[0]);
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window));
    QCOMPARE(t.window->size(), QSize(1200, 900));
    QCOMPARE(t.window->minimumSize(), QSize(1100, 820));
    QScreen* laptop = screens[1];
    t.window->move(laptop->geometry().topLeft() + QPoint(20, 0));
    QTRY_COMPARE(t.window->screen(), laptop);
    const int room = laptop->availableGeometry().height();
    QTRY_VERIFY2(t.window->frameGeometry().height() <= room, qPrintable(QString::number(t.window->height())));
    QVERIFY(t.window->minimumHeight() < 820);
    QCOMPARE(t.window->width(), 1200);
  }

  // Height beyond what the window needs goes to the input list on the left
  // (nothing stays empty under the progress bar), and to the log and the
  // output result on the right, 6 : 4.
  void extraHeightGoesToTheListAndTheRightColumnSixToFour() {
    AppUnderTest t;
    show_at(t, QSize(1200, 900));
    const QWidget* frame = t.window->centralWidget();
    auto* log_group = t.window->findChild<QGroupBox*>("log_group");
    auto* result_group = t.window->findChild<QGroupBox*>("output_result_group");
    QCOMPARE(bottom_in(t.reporting().progress, frame), frame->height() - 15);
    QVERIFY2(rows_shown(t) > InputListBox::REQUESTED_ROWS, qPrintable(QString::number(rows_shown(t))));
    const int list = t.files().video_listbox->height();
    const int log = log_group->height();
    const int result = result_group->height();

    show_at(t, QSize(1200, 1000));
    QCOMPARE(bottom_in(t.reporting().progress, frame), frame->height() - 15);
    QCOMPARE(t.files().video_listbox->height() - list, 100);
    const int log_growth = log_group->height() - log;
    const int result_growth = result_group->height() - result;
    QCOMPARE(log_growth + result_growth, 100);
    QVERIFY2(qAbs(log_growth - 60) <= 1, qPrintable(QString::number(log_growth)));
  }

  void theLogShowsTwentyLinesAndTheRunHeaderUnwrapped_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("header");
    QTest::newRow("en") << "en" << "Processing: holiday.mp4";
    QTest::newRow("ja") << "ja" << QString::fromUtf8("処理開始: holiday.mp4");
  }

  void theLogShowsTwentyLinesAndTheRunHeaderUnwrapped() {
    QFETCH(QString, language);
    QFETCH(QString, header);
    AppUnderTest t("", language.toStdString());
    show_at(t, QSize(1200, 900));
    auto* log = static_cast<LogTextArea*>(t.reporting().result_text.data());
    const QFontMetrics metrics(log->font());
    QVERIFY(log->sizeHint().height() >= LogTextArea::REQUESTED_LINES * metrics.lineSpacing());
    QVERIFY(log->viewport()->height() >= LogTextArea::REQUESTED_LINES * metrics.lineSpacing());

    const QString separator(50, '=');
    const int room = log->viewport()->width() - 2 * int(log->document()->documentMargin());
    QVERIFY2(metrics.horizontalAdvance(separator) <= room,
             qPrintable(QString("%1 > %2").arg(metrics.horizontalAdvance(separator)).arg(room)));
    const QString long_line = "Error: " + QString("/very/long/folder/name").repeated(10);
    log->setPlainText(separator + "\n" + header + "\n" + separator + "\n" + long_line);
    QApplication::processEvents();
    const QTextDocument* document = log->document();
    for (int block = 0; block < 3; ++block)
      QCOMPARE(document->findBlockByNumber(block).layout()->lineCount(), 1);
    // Lines too long for the log still wrap rather than scroll sideways.
    QVERIFY(document->findBlockByNumber(3).layout()->lineCount() > 1);
  }

  // The threshold sits 20 px right of the pause option when the window is
  // wide enough for both on one line, and under it otherwise; the choice
  // never holds the window wide.
  void theTransparencyThresholdJoinsThePauseLineWhenItFits() {
    AppUnderTest t("[Output]\noutputformat = gif\n\n");
    const QWidget* pause = t.options().animation_pause_option_frame;
    const QWidget* alpha = t.options().gif_alpha_option_frame;
    show_at(t, QSize(1200, 900));
    QVERIFY(alpha->y() > pause->y());
    QCOMPARE(alpha->x(), pause->x());

    show_at(t, QSize(1900, 900));
    QCOMPARE(alpha->y(), pause->y());
    QCOMPARE(alpha->x(), pause->x() + pause->width() + 20);
    QVERIFY(!sections_scroll(t)->verticalScrollBar()->isVisible());

    show_at(t, QSize(1100, 820));
    QVERIFY(alpha->y() > pause->y());
    QVERIFY(alpha->isVisible());
    QCOMPARE(alpha->x(), pause->x());
  }
};

VISTREL_GUI_TEST(WindowLayoutTest)
#include "window_layout_test.moc"
