#include "gui/app/main_window_layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>

#include "gui/app/fitted_scroll_area.h"
#include "gui/app/layout_helpers.h"
#include "gui/app/layout_parts.h"
#include "gui/app/video_frame_extractor.h"

namespace vistrel::gui {

QString qt_text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString text_of(const VideoFrameExtractor& app, std::string_view key, std::string_view japanese) {
  return qt_text(app.translator.tr(key, japanese));
}

QGroupBox* section_group(QWidget* parent, const QString& title) {
  auto* group = new QGroupBox(title, parent);
  // The caption sits on the frame's top line, as labelled frames draw it,
  // rather than on a line of its own above the frame.
  group->setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid #b8b8b8; border-radius: 3px; margin-top: 0.5em; padding-top: 0.2em; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0 3px; }"));
  return group;
}

namespace {

void build_action_row(VideoFrameExtractor& app, QWidget* frame, QVBoxLayout* left) {
  MainWindowWidgets& w = app.widgets;
  auto* actions = new QHBoxLayout;
  actions->setContentsMargins(0, 20, 0, 20);
  actions->setSpacing(10);
  actions->addStretch(1);
  auto* extract = layout::button(frame, text_of(app, "button.start_extraction", "処理開始"), 0, "extract_button");
  extract->setDefault(true);  // the accent button
  extract->setEnabled(false);
  auto* stop = layout::button(frame, text_of(app, "button.stop", "停止"), 0, "stop_button");
  stop->setEnabled(false);
  actions->addWidget(extract);
  actions->addWidget(stop);
  actions->addStretch(1);
  left->addLayout(actions);

  auto* lines = new QVBoxLayout;
  lines->setSpacing(0);
  left->addLayout(lines);
  auto* overall = layout::label(frame, text_of(app, "label.status_ready", "準備完了"), "overall_status_label");
  overall->setFont(app.fonts.emphasis);
  lines->addWidget(overall);
  auto* status = layout::label(frame, QString(), "status_label");
  status->setFont(app.fonts.default_font);
  lines->addWidget(status);
  auto* progress = new RunProgressBar(frame);
  progress->setObjectName("progress");
  lines->addWidget(progress);

  w.reporting.extract_button = extract;
  w.reporting.stop_button = stop;
  w.reporting.overall_status_label = overall;
  w.reporting.status_label = status;
  w.reporting.progress = progress;
}

QGroupBox* build_log_group(VideoFrameExtractor& app, QWidget* frame) {
  auto* group = section_group(frame, text_of(app, "frame.results", "処理ログ"));
  group->setObjectName("log_group");
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(10, 10, 10, 10);
  auto* log = new QPlainTextEdit(group);
  log->setObjectName("result_text");
  log->setReadOnly(true);
  log->setFont(app.fonts.text);
  log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  log->setFrameStyle(QFrame::Box | QFrame::Plain);
  log->setLineWidth(1);
  column->addWidget(log);
  app.widgets.reporting.result_text = log;
  app.widgets.log_group = group;
  return group;
}

}  // namespace

void setup_ui(VideoFrameExtractor& app) {
  MainWindowWidgets& w = app.widgets;
  QMainWindow* root = app.root;
  w.reporting.root = root;

  auto* frame = new QWidget(root);
  frame->setObjectName("main_frame");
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

  // Left column: the four option groups, the action row, the status lines and progress.
  // Sections are 15 px apart; the action row brings its own 20 px above and below.
  // The sections scroll only when the window cannot give them their height;
  // the action row, the status lines and the progress bar always stay in view.
  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  grid->addLayout(left, 0, 0);
  w.left_column = left;
  auto* sections = new QWidget(frame);
  sections->setObjectName("option_sections");
  auto* section_column = layout::vbox(sections, 15);
  section_column->addWidget(build_file_group(app, sections));
  section_column->addWidget(build_output_group(app, sections));
  section_column->addWidget(build_settings_group(app, sections));
  section_column->addWidget(build_options_group(app, sections));
  auto* scroll = new FittedScrollArea(sections, frame);
  scroll->setObjectName("option_sections_scroll");
  left->addWidget(scroll);
  build_action_row(app, frame, left);
  left->addStretch(1);

  // Right column: the processing log above the output result, sharing extra height 6 : 4.
  auto* right = new QVBoxLayout;
  right->setSpacing(10);
  grid->addLayout(right, 0, 1);
  w.right_column = right;
  right->addWidget(build_log_group(app, frame), 6);
  right->addWidget(build_output_result_group(app, frame), 4);
}

}  // namespace vistrel::gui
