// The processing log's text area: read-only, wrapping, and asking for a
// height of twenty lines of its own font.
#pragma once

#include <QPlainTextEdit>

namespace vistrel::gui {

class LogTextArea : public QPlainTextEdit {
 public:
  static constexpr int REQUESTED_LINES = 20;

  explicit LogTextArea(QWidget* parent = nullptr);

  QSize sizeHint() const override;
};

}  // namespace vistrel::gui
