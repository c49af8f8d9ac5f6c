// Showing a result in the output result pane: the information line, a still
// fitted over the checkerboard, clearing, and redrawing after a size change.
#include "gui/preview/output_result_pane.h"

#include <QLayout>

#include "core/platform/paths.h"
#include "core/preview/output_result_fit.h"
#include "core/preview/output_result_picture.h"
#include "gui/preview/output_result_seek_slider.h"
#include "gui/widgets/desktop_folder.h"
#include "gui/widgets/qt_text.h"

namespace vistrel::gui {

OutputResultPane::OutputResultPane(Reporter& reporter, std::shared_ptr<UiDispatchQueue> ui_queue,
                                   const Translator& translator, const FontSet& fonts)
    : reporter_(reporter), ui_queue_(std::move(ui_queue)), translator_(translator), fonts_(fonts) {
  output_result_after.setSingleShot(true);
  // Frame times are short; a coarse timer would be off by up to 5 %.
  output_result_after.setTimerType(Qt::PreciseTimer);
  QObject::connect(&output_result_after, &QTimer::timeout, &output_result_after,
                   [this] { _advance_output_result_animation(); });
}

OutputResultPane::~OutputResultPane() {
  // Stopped first, so that no timeout is left pending while the callbacks below are taken back.
  output_result_after.stop();
  if (widgets_.output_result_canvas) widgets_.output_result_canvas->on_resized = nullptr;
  if (auto* slider = dynamic_cast<OutputResultSeekSlider*>(widgets_.output_result_seek_scale.data())) {
    slider->on_press = nullptr;
    slider->on_release = nullptr;
    // The slider writes the pane's own seek position.
    QObject::disconnect(slider, &QSlider::valueChanged, nullptr, nullptr);
  }
}

std::vector<QWidget*> OutputResultPane::controls_usable_during_run() const {
  return {widgets_.output_result_open_button};
}

void OutputResultPane::open_output_result_folder() {
  if (output_result_current_path.empty()) return;
  // Made absolute first: a bare relative name such as "out.gif" has an empty parent path, which
  // names no folder.
  open_folder_in_desktop(path_text(absolute_normal_path(path_from_text(output_result_current_path)).parent_path()),
                         reporter_, ui_queue_);
}

void OutputResultPane::set_info_text(const std::string& text) {
  if (widgets_.output_result_info_label) widgets_.output_result_info_label->setText(qt_text(text));
}

// At least 1x1, even before the layout has given the canvas a size or once it is deleted, so the
// fitting never works with a zero side.
cv::Size OutputResultPane::_get_output_result_canvas_size() const {
  const OutputResultCanvas* canvas = widgets_.output_result_canvas;
  if (!canvas) return {1, 1};
  return {std::max(canvas->width(), 1), std::max(canvas->height(), 1)};
}

void OutputResultPane::_set_output_result_controls_visible(bool visible) {
  QWidget* controls = widgets_.output_result_controls_frame;
  // isVisibleTo asks for the row's own shown or hidden state; isVisible would be false for as long
  // as the window itself is not on screen.
  if (!controls || controls->isVisibleTo(controls->parentWidget()) == visible) return;
  controls->setVisible(visible);
  // Settle the layout now, so that what is drawn next is fitted to the
  // canvas's final size rather than redrawn once the layout catches up.
  if (QWidget* group = controls->parentWidget(); group && group->layout()) group->layout()->activate();
}

void OutputResultPane::_set_output_result_preview(PreparedOutputResult prepared) {
  // Before anything else: this stops the old timer and drops the old reader, its cached frames and
  // the remembered still, so neither a late timeout nor a resize can bring the previous result
  // back.
  _stop_output_result_animation();
  if (widgets_.output_result_canvas) widgets_.output_result_canvas->clear_picture();
  set_info_text(prepared.summary.text);
  std::error_code ec;
  // With the error code, a failed check counts as a missing file and does not throw. A missing
  // file empties the path and disables the button, but the picture is still tried with the
  // prepared bytes.
  const bool exists = std::filesystem::exists(prepared.summary.path, ec);
  output_result_current_path = exists ? path_text(prepared.summary.path) : std::string();
  if (widgets_.output_result_open_button) widgets_.output_result_open_button->setEnabled(exists);
  try {
    OpenedOutputResult opened =
        open_output_result_picture(prepared.summary.path, std::move(prepared.preview_bytes));
    if (opened.animation) {
      start_output_result_animation(std::move(opened.animation));
      return;
    }
    _set_output_result_controls_visible(false);
    _draw_output_result_frame(opened.still);
  } catch (const std::exception& e) {
    // A failure can come after the frame was remembered or the playback state set, so all of it is
    // released again. The path and the open button stay as they are.
    _stop_output_result_animation();
    set_info_text(translator_.tr("label.output_result_load_error", "出力結果を表示できませんでした: {error}",
                                 {{"error", std::string(e.what())}}));
  }
}

void OutputResultPane::_clear_output_result_preview() {
  _stop_output_result_animation();
  output_result_current_path.clear();
  if (widgets_.output_result_canvas) widgets_.output_result_canvas->clear_picture();
  set_info_text(translator_.tr("label.output_result_empty", "処理完了後に出力結果を表示します。"));
  if (widgets_.output_result_open_button) widgets_.output_result_open_button->setEnabled(false);
}

void OutputResultPane::_draw_output_result_frame(const cv::Mat& frame, bool remember, std::optional<int> index,
                                                 std::optional<int> duration_ms) {
  // A plain cv::Mat copy would share its pixels with the caller's frame; the clone keeps the still
  // intact whatever happens to that buffer.
  if (remember) output_result_current_frame = frame.clone();
  const cv::Size canvas = _get_output_result_canvas_size();
  const OutputResultPlacement placement = fit_output_result(canvas, frame.size());
  cv::Mat display = compose_output_result_display(frame, placement.size);
  // Stored with the canvas size because the picture fits only that size. A missing duration goes
  // in as 0, which playback reads back as the default frame time.
  if (index && output_result_is_animation)
    output_result_frame_cache.insert(*index, display, duration_ms.value_or(0), canvas);
  _draw_output_result_display_image(std::move(display));
}

void OutputResultPane::_draw_output_result_display_image(cv::Mat display) {
  OutputResultCanvas* canvas = widgets_.output_result_canvas;
  if (!canvas) return;
  const cv::Size size = _get_output_result_canvas_size();
  // Centres the picture: a 600x300 display on a 640x480 canvas starts at (20, 90).
  const QPoint offset((size.width - display.cols) / 2, (size.height - display.rows) / 2);
  canvas->show_picture(std::move(display), offset);
}

void OutputResultPane::_redraw_output_result_preview() {
  if (output_result_is_animation) {
    // Before any frame was shown, the one ahead of the next stands in; with the next at 0 that is
    // max(-1, 0) = 0. The timer is not touched, so playback goes on at its pace.
    const int index = output_result_current_frame_index.value_or(std::max(output_result_frame_index - 1, 0));
    output_result_frame_cache.reset();
    _render_output_result_animation_frame(index);
    return;
  }
  if (!output_result_current_frame.empty()) _draw_output_result_frame(output_result_current_frame, false);
}

}  // namespace vistrel::gui
