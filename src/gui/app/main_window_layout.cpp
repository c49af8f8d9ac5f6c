// The main window's frame: two columns (settings left, log and output right)
// in a 15 px main frame sharing extra width 5 : 3. Each section is built by the
// part that owns its widgets, which keep their names as fields of that part's
// widget struct and as Qt object names.
#include <QGridLayout>
#include <QVBoxLayout>

#include "gui/app/video_frame_extractor.h"
#include "gui/widgets/fitted_scroll_area.h"
#include "gui/widgets/layout_helpers.h"

namespace vistrel::gui {

void VideoFrameExtractor::setup_ui() {
  auto* frame = new QWidget(root_);
  frame->setObjectName("main_frame");
  root_->setCentralWidget(frame);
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
  // Height the window has to spare goes to the input list, the one part that
  // shows more with it. The sections scroll only when the window cannot give
  // them even their smallest height; the action row, the status lines and the
  // progress bar always stay in view. Creation order is also the keyboard order.
  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  grid->addLayout(left, 0, 0);
  auto* sections = new FittedScrollContent(frame);
  sections->setObjectName("option_sections");
  auto* section_column = layout::vbox(sections, 15);
  section_column->addWidget(input_controls_->build_file_group(sections), 1);
  section_column->addWidget(option_controls_->build_output_group(sections));
  section_column->addWidget(option_controls_->build_settings_group(sections));
  section_column->addWidget(option_controls_->build_options_group(sections));
  auto* scroll = new FittedScrollArea(sections, frame);
  scroll->setObjectName("option_sections_scroll");
  left->addWidget(scroll, 1);
  run_->build_action_row(frame, left, language_choice_->build(frame));

  // Right column: the processing log above the output result, sharing extra height 6 : 4.
  auto* right = new QVBoxLayout;
  right->setSpacing(10);
  grid->addLayout(right, 0, 1);
  right->addWidget(run_->build_log_group(frame), 6);
  right->addWidget(output_result_->build_output_result_group(frame), 4);
}

}  // namespace vistrel::gui
