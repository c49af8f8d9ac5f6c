// The reporting widgets: the action row with Start and Stop, the two status
// lines and the progress bar below the option sections, and the processing log
// at the top of the right column.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "gui/app/run_controller.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/layout_parts.h"
#include "gui/widgets/log_text_area.h"
#include "gui/widgets/progress_bar.h"

namespace vistrel::gui {

void RunController::build_action_row(QWidget* frame, QVBoxLayout* column, QWidget* row_end) {
  // Start and Stop in the middle column; the sides share the rest evenly, so
  // that something at the right end leaves them centred.
  auto* row = new QGridLayout;
  row->setContentsMargins(0, 20, 0, 20);
  row->setHorizontalSpacing(10);
  row->setColumnStretch(0, 1);
  row->setColumnStretch(2, 1);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  auto* extract = layout::button(frame, text_of(translator_, "button.start_extraction", "処理開始"), 0, "extract_button");
  extract->setDefault(true);  // the accent button
  extract->setEnabled(false);
  auto* stop = layout::button(frame, text_of(translator_, "button.stop", "停止"), 0, "stop_button");
  stop->setEnabled(false);
  actions->addWidget(extract);
  actions->addWidget(stop);
  row->addLayout(actions, 0, 1);
  if (row_end) {
    row->addWidget(row_end, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    row->setColumnMinimumWidth(0, row_end->sizeHint().width());
  }
  column->addLayout(row);

  auto* lines = new QVBoxLayout;
  lines->setSpacing(0);
  column->addLayout(lines);
  auto* overall = layout::label(frame, text_of(translator_, "label.status_ready", "準備完了"), "overall_status_label");
  overall->setFont(fonts_.emphasis);
  lines->addWidget(overall);
  auto* status = layout::label(frame, QString(), "status_label");
  status->setFont(fonts_.default_font);
  lines->addWidget(status);
  auto* progress = new RunProgressBar(frame);
  progress->setObjectName("progress");
  lines->addWidget(progress);

  widgets_.root = root_;
  widgets_.extract_button = extract;
  widgets_.stop_button = stop;
  widgets_.overall_status_label = overall;
  widgets_.status_label = status;
  widgets_.progress = progress;
}

QGroupBox* RunController::build_log_group(QWidget* frame) {
  auto* group = section_group(frame, text_of(translator_, "frame.results", "処理ログ"));
  group->setObjectName("log_group");
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(10, 10, 10, 10);
  auto* log = new LogTextArea(group);
  log->setObjectName("result_text");
  log->setFont(fonts_.text);
  column->addWidget(log);
  widgets_.result_text = log;
  return group;
}

}  // namespace vistrel::gui
