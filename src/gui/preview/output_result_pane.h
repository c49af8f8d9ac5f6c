// The output result pane in the right column: the preview canvas, the
// playback controls (hidden until an animation is shown), the information
// line and the button that opens the shown file's folder.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <string>
#include <vector>

#include "core/dispatch/reporter.h"
#include "core/text/tr.h"
#include "gui/app/fonts.h"
#include "gui/app/option_values.h"
#include "gui/preview/output_result_canvas.h"

namespace vistrel::gui {

struct OutputResultWidgets {
  QPointer<OutputResultCanvas> output_result_canvas;
  QPointer<QWidget> output_result_controls_frame;
  QPointer<QPushButton> output_result_play_button;
  QPointer<QSlider> output_result_seek_scale;
  QPointer<QLabel> output_result_frame_label;
  QPointer<QLabel> output_result_info_label;
  QPointer<QPushButton> output_result_open_button;
};

class OutputResultPane {
 public:
  OutputResultPane(OptionValues& values, Reporter& reporter, const Translator& translator, const FontSet& fonts);
  OutputResultPane(const OutputResultPane&) = delete;
  OutputResultPane& operator=(const OutputResultPane&) = delete;

  // Builds the pane's group (output_result_layout.cpp).
  QGroupBox* build_output_result_group(QWidget* parent);
  const OutputResultWidgets& widgets() const { return widgets_; }
  // The open button stays usable during a run.
  std::vector<QWidget*> controls_usable_during_run() const;

  // Opens the folder of the shown file; nothing while none is shown.
  void open_output_result_folder();

 private:
  OptionValues& values_;
  Reporter& reporter_;
  const Translator& translator_;
  const FontSet& fonts_;
  OutputResultWidgets widgets_;
  // The file the pane shows; empty while it shows none.
  std::string output_result_current_path;
};

}  // namespace vistrel::gui
