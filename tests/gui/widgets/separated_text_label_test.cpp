// A list of values on a label that breaks only between them: at every width
// each line holds whole values, and only a value wider than the line is split.
#include <QTest>

#include "gui/gui_test_registry.h"
#include "gui/widgets/separated_text_label.h"

using namespace vistrel::gui;

namespace {

// The values of `text`, and those the drawn lines hold (a line broken after
// a separator ends with " /").
QStringList values_of(const QString& text) { return text.split(" / "); }
QStringList values_on(const QStringList& lines) {
  QStringList values;
  for (QString line : lines) {
    if (line.endsWith(" /")) line.chop(2);
    values << values_of(line);
  }
  return values;
}

}  // namespace

class SeparatedTextLabelTest : public QObject {
  Q_OBJECT

 private slots:
  void linesBreakOnlyBetweenValuesThatFit() {
    const QStringList texts = {
        "clip.gif / GIF / 1.2 MB / 640x480 / 12 frame(s) / 1.2 s",
        "clip_0001.jpg / JPEG / 310.5 KB / 3000x2000 / Showing first image / 37 image(s) exported",
        "Selection: 1920 x 1080px / Source: 1920 x 1080px",
        QString::fromUtf8("選択: 1920 x 1080px / 元画像: 1920 x 1080px"),
        QString::fromUtf8("clip.gif / GIF / 1.2 MB / 640x480 / 12フレーム / 1.2秒"),
    };
    SeparatedTextLabel label;
    for (const QString& text : texts) {
      label.setText(text);
      QCOMPARE(label.text(), text);
      int widest = 0;
      for (const QString& value : values_of(text))
        widest = std::max(widest, label.fontMetrics().horizontalAdvance(value + " /"));
      for (int width = widest + 2; width <= label.sizeHint().width() + 20; width += 5) {
        const QStringList lines = label.lines_for_width(width);
        const QString where = QString("\"%1\" at %2 px: %3").arg(text).arg(width).arg(lines.join(" | "));
        QVERIFY2(values_on(lines) == values_of(text), qPrintable(where));
        for (qsizetype i = 0; i < lines.size(); ++i) {
          QVERIFY2(label.fontMetrics().horizontalAdvance(lines[i]) <= width, qPrintable(where));
          QVERIFY2((i + 1 < lines.size()) == lines[i].endsWith(" /"), qPrintable(where));
        }
        // No line could have taken the next line's first value.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
          const QStringList next = values_on({lines[i + 1]});
          const bool last_value = i + 2 == lines.size() && next.size() == 1;
          const QString longer = lines[i].chopped(2) + " / " + next.first() + (last_value ? "" : " /");
          QVERIFY2(label.fontMetrics().horizontalAdvance(longer) > width, qPrintable(where));
        }
      }
      QCOMPARE(label.lines_for_width(label.sizeHint().width()), QStringList{text});
      QCOMPARE(label.heightForWidth(label.sizeHint().width()), label.fontMetrics().lineSpacing());
    }
  }

  void aValueWiderThanTheLineIsBrokenNotCut() {
    SeparatedTextLabel label;
    label.setText("a_very_long_file_name_for_a_narrow_column.gif / GIF");
    const int width = label.fontMetrics().horizontalAdvance("a_very_long_file_na");
    const QStringList lines = label.lines_for_width(width);
    QVERIFY(lines.size() >= 3);
    QCOMPARE(lines.join("").remove(' ').remove('/'), QString("a_very_long_file_name_for_a_narrow_column.gifGIF"));
    for (const QString& line : lines) QVERIFY(label.fontMetrics().horizontalAdvance(line) <= width);
    // A sentence without separators breaks between its words.
    label.setText("The output will appear here after processing.");
    QCOMPARE(label.lines_for_width(label.fontMetrics().horizontalAdvance("The output will appear here")),
             (QStringList{"The output will appear here", "after processing."}));
  }
};

VISTREL_GUI_TEST(SeparatedTextLabelTest)
#include "separated_text_label_test.moc"
