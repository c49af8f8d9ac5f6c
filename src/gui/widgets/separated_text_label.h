// A label whose text is values joined by a separator ("a.gif / GIF / 1.2 MB /
// 1.2 s"): it breaks lines only after a separator, so a value such as "1.2 s"
// or "1920 x 1080px" is never split across lines. A value wider than a whole
// line is the one exception: it is broken where it must rather than cut off.
// text() stays the whole text; lines() gives what is drawn.
#pragma once

#include <QLabel>
#include <QStringList>
#include <optional>

namespace vistrel::gui {

class SeparatedTextLabel : public QLabel {
 public:
  explicit SeparatedTextLabel(QWidget* parent = nullptr, QString separator = QStringLiteral(" / "));

  // The lines drawn at the label's current width, or at `width`.
  QStringList lines() const;
  QStringList lines_for_width(int width) const;
  // The width of the widest value of `text`: the least width at which none is broken.
  int widest_value_width(const QString& text) const;
  // Sizes the label for the widest text it will show rather than for the one
  // it shows, so that a changing text never moves what is around it: as wide
  // as the widest value of `widest`, as high as its lines at that width.
  void reserve_room_for(const QString& widest);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int text_width(int width) const;

  QString separator_;
  std::optional<QSize> reserved_;
};

}  // namespace vistrel::gui
