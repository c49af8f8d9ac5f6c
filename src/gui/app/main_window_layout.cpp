#include "gui/app/main_window_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vistrel::gui {

QString qt_text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

MainWindowWidgets setup_ui(QMainWindow* root, const FontSet& fonts, const Translator& translator) {
  auto t = [&](std::string_view key, std::string_view japanese) { return qt_text(translator.tr(key, japanese)); };
  MainWindowWidgets w;
  w.reporting.root = root;

  auto* frame = new QWidget(root);
  w.main_frame = frame;
  root->setCentralWidget(frame);
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(15, 15, 15, 15);
  grid->setHorizontalSpacing(15);
  grid->setColumnStretch(0, 5);
  grid->setColumnStretch(1, 3);
  grid->setColumnMinimumWidth(0, 620);
  grid->setColumnMinimumWidth(1, 380);
  grid->setRowStretch(0, 1);

  // Left column: the option groups, then the action row, the status lines and progress.
  auto* left = new QVBoxLayout;
  left->setSpacing(15);
  grid->addLayout(left, 0, 0);
  w.left_column = left;
  left->addStretch(1);

  auto* actions = new QHBoxLayout;
  actions->setContentsMargins(0, 20, 0, 20);
  actions->addStretch(1);
  auto* extract = new QPushButton(t("button.start_extraction", "処理開始"), frame);
  extract->setObjectName("extract_button");
  extract->setDefault(true);  // the accent button
  extract->setEnabled(false);
  auto* stop = new QPushButton(t("button.stop", "停止"), frame);
  stop->setObjectName("stop_button");
  stop->setEnabled(false);
  actions->addWidget(extract);
  actions->addWidget(stop);
  actions->addStretch(1);
  left->addLayout(actions);

  auto* overall = new QLabel(t("label.status_ready", "準備完了"), frame);
  overall->setObjectName("overall_status_label");
  overall->setFont(fonts.emphasis);
  left->addWidget(overall);
  auto* status = new QLabel(frame);
  status->setObjectName("status_label");
  status->setFont(fonts.default_font);
  left->addWidget(status);
  auto* progress = new RunProgressBar(frame);
  progress->setObjectName("progress");
  progress->setMinimumWidth(600);
  left->addWidget(progress);

  // Right column: the processing log above the output result.
  auto* right = new QVBoxLayout;
  right->setSpacing(10);
  grid->addLayout(right, 0, 1);
  w.right_column = right;
  auto* log_group = new QGroupBox(t("frame.results", "処理ログ"), frame);
  w.log_group = log_group;
  auto* log_layout = new QVBoxLayout(log_group);
  log_layout->setContentsMargins(10, 10, 10, 10);
  auto* log = new QPlainTextEdit(log_group);
  log->setObjectName("result_text");
  log->setReadOnly(true);
  log->setFont(fonts.text);
  log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log->setFrameStyle(QFrame::Box | QFrame::Plain);
  log->setLineWidth(1);
  log->setMinimumHeight(log->fontMetrics().lineSpacing() * 20);
  log_layout->addWidget(log);
  right->addWidget(log_group, 6);

  w.reporting.progress = progress;
  w.reporting.extract_button = extract;
  w.reporting.stop_button = stop;
  w.reporting.overall_status_label = overall;
  w.reporting.status_label = status;
  w.reporting.result_text = log;
  return w;
}

}  // namespace vistrel::gui
