// Playing an animated result in the output result pane: the looping timer
// with each frame's own time, play/pause, seeking with the slider, the cache
// of prepared frames, and stopping everything when the result goes away.
#include <QSignalBlocker>

#include "core/preview/playback_timing.h"
#include "gui/preview/output_result_pane.h"
#include "gui/widgets/qt_text.h"

namespace vistrel::gui {

void OutputResultPane::start_output_result_animation(std::unique_ptr<AnimatedImageReader> animation) {
  output_result_image = std::move(animation);
  output_result_frame_count = std::max(output_result_image->frame_count(), 1);
  output_result_frame_index = 0;
  output_result_is_animation = true;
  _set_output_result_controls_visible(true);
  _set_output_result_playing(true);
  _update_output_result_frame_controls(0);
  _advance_output_result_animation();
}

void OutputResultPane::_cancel_output_result_after() { output_result_after.stop(); }

void OutputResultPane::schedule_next_frame(int duration_ms) {
  // Armed after the frame was drawn, so drawing time adds to each frame's time.
  output_result_after.start(duration_ms);
}

void OutputResultPane::_set_output_result_playing(bool playing) {
  output_result_playing = playing;
  if (QPushButton* button = widgets_.output_result_play_button) {
    button->setText(playing ? qt_text(translator_.tr("button.output_result_pause", "停止"))
                            : qt_text(translator_.tr("button.output_result_play", "再生")));
  }
  if (!playing) _cancel_output_result_after();
}

void OutputResultPane::toggle_output_result_playback() {
  if (!output_result_is_animation) return;
  if (output_result_playing) {
    _set_output_result_playing(false);
    return;
  }
  _set_output_result_playing(true);
  _advance_output_result_animation();
}

void OutputResultPane::_advance_output_result_animation() {
  if (!output_result_is_animation || !output_result_image || output_result_frame_count <= 0) return;
  const int index = output_result_frame_index % output_result_frame_count;
  const std::optional<int> duration = _render_output_result_animation_frame(index);
  // A frame that cannot be shown ends the loop; pause and play try again.
  if (!duration) return;
  output_result_frame_index = (index + 1) % output_result_frame_count;
  if (output_result_playing && !output_result_seek_dragging) schedule_next_frame(*duration);
}

std::optional<int> OutputResultPane::_render_output_result_animation_frame(int index) {
  if (!output_result_image) return std::nullopt;
  index = std::clamp(index, 0, std::max(output_result_frame_count, 1) - 1);
  const cv::Size canvas = _get_output_result_canvas_size();
  if (const OutputResultFrameCache::Entry* cached = output_result_frame_cache.find(index, canvas)) {
    const int duration = cached->duration_ms > 0 ? cached->duration_ms : DEFAULT_FRAME_DURATION_MS;
    _draw_output_result_display_image(cached->image);
    output_result_current_frame_index = index;
    _update_output_result_frame_controls(index);
    return duration;
  }
  try {
    const cv::Mat& frame = output_result_image->seek(index);
    const int duration = _get_output_result_frame_duration(output_result_image->frame_duration_ms(index));
    // Not remembered: after a size change the frame is decoded again from
    // the animation, so a full-size copy per frame would only cost time.
    _draw_output_result_frame(frame, false, index, duration);
    _update_output_result_frame_controls(index);
    output_result_current_frame_index = index;
    return duration;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void OutputResultPane::_update_output_result_frame_controls(int index) {
  const int total = std::max(output_result_frame_count, 0);
  index = total == 0 ? 0 : std::clamp(index, 0, total - 1);
  if (QSlider* slider = widgets_.output_result_seek_scale) {
    const QSignalBlocker block(slider);
    slider->setRange(0, std::max(total - 1, 0));
  }
  // Written by the program, not dragged by the user: the drag handler only
  // acts while a drag is in progress, which never overlaps this.
  output_result_seek_var.set(static_cast<double>(index));
  if (QLabel* label = widgets_.output_result_frame_label) {
    label->setText(qt_text(translator_.tr("label.output_result_frame_position", "{current}/{total}",
                                          {{"current", total == 0 ? 0 : index + 1}, {"total", total}})));
  }
}

void OutputResultPane::_on_output_result_seek_press() {
  if (!output_result_is_animation) return;
  output_result_resume_after_seek = output_result_playing;
  output_result_seek_dragging = true;
  _set_output_result_playing(false);
}

void OutputResultPane::_on_output_result_seek_drag() {
  if (!output_result_seek_dragging) return;
  _update_output_result_frame_controls(
      _output_result_seek_index(output_result_seek_var.get(), output_result_frame_count));
}

void OutputResultPane::_on_output_result_seek_release() {
  if (!output_result_is_animation) return;
  const int index = _output_result_seek_index(output_result_seek_var.get(), output_result_frame_count);
  const bool resume = output_result_resume_after_seek;
  output_result_seek_dragging = false;
  output_result_resume_after_seek = false;
  _seek_output_result_animation_frame(index, resume);
}

void OutputResultPane::_seek_output_result_animation_frame(int index, bool resume) {
  if (!output_result_is_animation || output_result_frame_count <= 0) return;
  _cancel_output_result_after();
  const std::optional<int> duration = _render_output_result_animation_frame(index);
  const int shown = std::clamp(index, 0, output_result_frame_count - 1);
  output_result_frame_index = (shown + 1) % output_result_frame_count;
  _set_output_result_playing(resume);
  if (output_result_playing && duration) schedule_next_frame(*duration);
}

void OutputResultPane::_stop_output_result_animation() {
  _cancel_output_result_after();
  output_result_is_animation = false;
  output_result_playing = false;
  output_result_seek_dragging = false;
  output_result_resume_after_seek = false;
  output_result_image.reset();
  output_result_current_frame.release();
  if (widgets_.output_result_canvas) widgets_.output_result_canvas->clear_picture();
  output_result_frame_index = 0;
  output_result_frame_count = 0;
  output_result_current_frame_index.reset();
  output_result_frame_cache.reset();
  output_result_seek_var.set(0.0);
  // Last: hiding the row resizes the canvas, and nothing is left to redraw.
  _set_output_result_controls_visible(false);
}

}  // namespace vistrel::gui
