/*
 * Lays out the text as lines measured in the current font and draws them itself. lines_for_width()
 * splits text() at the separator and fills each line while the next value fits; break_long_value()
 * cuts a value too wide for an empty line. heightForWidth() and paintEvent() both take their lines
 * from there, so the height asked for and the lines drawn follow one rule. Lines are worked out
 * anew on each call; only the size set by reserve_room_for() is kept.
 */
#include "gui/widgets/separated_text_label.h"

#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace vistrel::gui {
namespace {

// Breaks a value that is wider than a line where the text allows a break
// (between words, or anywhere in Japanese), and a word that is wider still
// between characters (never inside one made of several code points).
QStringList break_long_value(const QString& value, int width, const QFontMetrics& metrics) {
  QStringList lines;
  QString line;
  const auto push = [&] {
    while (line.endsWith(QLatin1Char(' '))) line.chop(1);
    if (!line.isEmpty()) lines << line;
    line.clear();
  };
  QTextBoundaryFinder words(QTextBoundaryFinder::Line, value);
  qsizetype start = 0;
  // Each boundary ends a word together with the spaces after it. At 10 px a character and a width
  // of 50, "ab cdefghi" gives "ab" first; "cdefghi" (70 px) is then cut into "cdefg" and "hi".
  for (qsizetype at = words.toNextBoundary(); at != -1; at = words.toNextBoundary()) {
    const QString word = value.mid(start, at - start);
    start = at;
    // The word is measured without its trailing space, which may hang past the edge because push()
    // removes it if the line ends there.
    if (metrics.horizontalAdvance(line + word.trimmed()) <= width) {
      line += word;
      continue;
    }
    push();
    if (metrics.horizontalAdvance(word.trimmed()) <= width) {
      line = word;
      continue;
    }
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
    qsizetype from = 0;
    for (qsizetype to = characters.toNextBoundary(); to != -1; to = characters.toNextBoundary()) {
      const QString character = word.mid(from, to - from);
      from = to;
      // An empty line takes the character even if it alone is wider than `width`. What remains in
      // `line` after the loop stays open for the next word.
      if (!line.isEmpty() && metrics.horizontalAdvance(line + character) > width) push();
      line += character;
    }
  }
  push();
  return lines;
}

}  // namespace

SeparatedTextLabel::SeparatedTextLabel(QWidget* parent, QString separator)
    : QLabel(parent), separator_(std::move(separator)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int SeparatedTextLabel::text_width(int width) const {
  const QMargins margins = contentsMargins();
  return std::max(1, width - margins.left() - margins.right() - 2 * margin());
}

QStringList SeparatedTextLabel::lines_for_width(int width) const {
  const QString whole = text();
  if (whole.isEmpty()) return {};
  const QFontMetrics metrics = fontMetrics();
  const int room = text_width(width);
  // A broken line ends with the separator's visible part (" /"), so that the
  // next line reads as the list's continuation.
  const QString line_end = separator_.trimmed().isEmpty() ? QString() : QStringLiteral(" ") + separator_.trimmed();
  const QStringList values = whole.split(separator_);
  QStringList lines;
  QString line;
  for (qsizetype i = 0; i < values.size(); ++i) {
    const QString& value = values[i];
    // Every value but the last may end its line, so it must fit with " /" behind it. With room for
    // 100 px, "a / b" of 95 px fits if b is the last value; if another follows, the 10 px ending
    // makes 105 and b starts a new line.
    const QString end = i + 1 < values.size() ? line_end : QString();
    if (!line.isEmpty()) {
      if (metrics.horizontalAdvance(line + separator_ + value + end) <= room) {
        line += separator_ + value;
        continue;
      }
      lines << line + line_end;
      line.clear();
    }
    if (metrics.horizontalAdvance(value + end) <= room) {
      line = value;
      continue;
    }
    QStringList pieces = break_long_value(value, room, metrics);
    // An empty or blank value leaves no pieces, and takeLast() needs at least one.
    if (pieces.isEmpty()) continue;
    // The last piece stays open so that the next value can join it; the earlier ones are full and
    // get no separator, being cut inside a value.
    line = pieces.takeLast();
    lines << pieces;
  }
  if (!line.isEmpty()) lines << line;
  return lines;
}

QStringList SeparatedTextLabel::lines() const { return lines_for_width(width()); }

int SeparatedTextLabel::widest_value_width(const QString& text) const {
  const QFontMetrics metrics = fontMetrics();
  const QString line_end = QStringLiteral(" ") + separator_.trimmed();
  const QStringList values = text.split(separator_);
  int widest = 0;
  for (qsizetype i = 0; i < values.size(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(values[i] + (i + 1 < values.size() ? line_end : QString())));
  const QMargins margins = contentsMargins();
  // Adds back what text_width() takes off, plus one spare pixel: a widest value of 80 with side
  // margins of 5 and a margin() of 2 gives 95, which leaves room for 81.
  return widest + margins.left() + margins.right() + 2 * margin() + 1;
}

void SeparatedTextLabel::reserve_room_for(const QString& widest) {
  const QString shown = text();
  // heightForWidth() measures text(), so the widest text has to be set while the height is taken,
  // and the shown one put back only afterwards.
  setText(widest);
  const int width = widest_value_width(widest);
  reserved_ = QSize(width, heightForWidth(width));
  setText(shown);
  setFixedSize(*reserved_);
}

QSize SeparatedTextLabel::sizeHint() const {
  if (reserved_) return *reserved_;
  const QMargins margins = contentsMargins();
  const int one_line = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 2 * margin() + 1;
  return {one_line, heightForWidth(one_line)};
}

QSize SeparatedTextLabel::minimumSizeHint() const {
  if (reserved_) return *reserved_;
  // A few characters: a long text never holds its column or the window wide.
  return {fontMetrics().horizontalAdvance(QLatin1Char('0')) * 4, fontMetrics().height()};
}

int SeparatedTextLabel::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  // An empty text has no lines but still counts as one, so the label keeps its height when its
  // text is cleared.
  const auto count = static_cast<int>(std::max<qsizetype>(1, lines_for_width(width).size()));
  return count * fontMetrics().lineSpacing() + margins.top() + margins.bottom() + 2 * margin();
}

void SeparatedTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const QStringList shown = lines();
  const int step = fontMetrics().lineSpacing();
  const auto block = static_cast<int>(shown.size()) * step;
  int top = area.top();
  // A block taller than the area starts at the top, so its first lines stay visible. Two lines of
  // 16 px in an area of 60 start 14 px down.
  if (alignment() & Qt::AlignVCenter) top += std::max(0, (area.height() - block) / 2);
  else if (alignment() & Qt::AlignBottom) top += std::max(0, area.height() - block);
  const int horizontal = static_cast<int>(alignment() & Qt::AlignHorizontal_Mask);
  for (const QString& line : shown) {
    style()->drawItemText(&painter, QRect(area.left(), top, area.width(), step), horizontal | Qt::AlignVCenter,
                          palette(), isEnabled(), line, foregroundRole());
    top += step;
  }
}

}  // namespace vistrel::gui
