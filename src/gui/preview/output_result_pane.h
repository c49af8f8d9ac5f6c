// The output result pane in the right column: the preview canvas, the
// playback controls (hidden until an animation is shown), the information
// line and the button that opens the shown file's folder. It shows what the
// processing thread prepared (a still, fitted over a checkerboard, or an
// animation played in a loop with its own frame times) and is emptied at
// every Start. Everything here runs on the UI thread.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/dispatch/reporter.h"
#include "core/dispatch/ui_dispatch_queue.h"
#include "core/imaging/animated_image_reader.h"
#include "core/preview/output_result_frame_cache.h"
#include "core/preview/output_result_inspection.h"
#include "core/text/tr.h"
#include "gui/preview/output_result_canvas.h"
#include "gui/widgets/fonts.h"
#include "gui/widgets/observable.h"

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
  // `ui_queue` carries a failure of the file manager that shows only later.
  OutputResultPane(Reporter& reporter, std::shared_ptr<UiDispatchQueue> ui_queue, const Translator& translator,
                   const FontSet& fonts);
  // The widgets may outlive the pane (the window is deleted after it): their
  // callbacks into the pane are taken back.
  ~OutputResultPane();
  OutputResultPane(const OutputResultPane&) = delete;
  OutputResultPane& operator=(const OutputResultPane&) = delete;

  // Builds the pane's group (output_result_layout.cpp).
  QGroupBox* build_output_result_group(QWidget* parent);
  const OutputResultWidgets& widgets() const { return widgets_; }
  // The open button stays usable during a run.
  std::vector<QWidget*> controls_usable_during_run() const;

  // Opens the folder of the shown file; nothing while none is shown.
  void open_output_result_folder();

  // --- Display (output_result_pane.cpp) ---
  // Shows a prepared result: a still at once, an animation by playing it.
  void _set_output_result_preview(PreparedOutputResult prepared);
  // Back to the empty pane: no picture, the empty text, the open button disabled.
  void _clear_output_result_preview();
  // Fits, composes and shows a full-size frame (8-bit gray, BGR or BGRA);
  // keeps a copy to redraw after a size change when `remember`; with an
  // index, stores the prepared picture in the playback cache.
  void _draw_output_result_frame(const cv::Mat& frame, bool remember = true, std::optional<int> index = {},
                                 std::optional<int> duration_ms = {});
  // Redraws what is shown for the canvas's new size.
  void _redraw_output_result_preview();
  cv::Size _get_output_result_canvas_size() const;
  const std::string& current_path() const { return output_result_current_path; }

  // --- Playback (output_result_playback.cpp) ---
  // The play/pause button.
  void toggle_output_result_playback();
  void _on_output_result_seek_press();
  void _on_output_result_seek_drag();
  void _on_output_result_seek_release();
  // Stops the timer and releases the animation and everything prepared for it.
  void _stop_output_result_animation();
  bool is_animation() const { return output_result_is_animation; }
  bool is_playing() const { return output_result_playing; }
  bool timer_pending() const { return output_result_after.isActive(); }
  std::optional<int> shown_frame_index() const { return output_result_current_frame_index; }
  const OutputResultFrameCache& frame_cache() const { return output_result_frame_cache; }

  // The slider's position: the frame index it points at, as the slider writes it while dragged.
  Observable<double> output_result_seek_var{0.0};

 private:
  void _set_output_result_controls_visible(bool visible);
  void _draw_output_result_display_image(cv::Mat display);
  void start_output_result_animation(std::unique_ptr<AnimatedImageReader> animation);
  void _set_output_result_playing(bool playing);
  void _advance_output_result_animation();
  void _seek_output_result_animation_frame(int index, bool resume);
  // Shows one frame, from the cache or decoded; its display time, or nothing on failure.
  std::optional<int> _render_output_result_animation_frame(int index);
  void _update_output_result_frame_controls(int index);
  void _cancel_output_result_after();
  void set_info_text(const std::string& text);
  void schedule_next_frame(int duration_ms);

  Reporter& reporter_;
  std::shared_ptr<UiDispatchQueue> ui_queue_;
  const Translator& translator_;
  const FontSet& fonts_;
  OutputResultWidgets widgets_;

  // The file the pane shows; empty while it shows none.
  std::string output_result_current_path;
  // Full-size copy of the shown still, redrawn after a size change.
  cv::Mat output_result_current_frame;
  bool output_result_is_animation = false;

  // Playback of an animation; the reader holds the in-memory copy of the file.
  std::unique_ptr<AnimatedImageReader> output_result_image;
  int output_result_frame_count = 0;
  int output_result_frame_index = 0;  // the next frame to show
  std::optional<int> output_result_current_frame_index;
  bool output_result_playing = false;
  bool output_result_seek_dragging = false;
  bool output_result_resume_after_seek = false;
  // Single shot: armed after each shown frame for that frame's display time.
  QTimer output_result_after;
  OutputResultFrameCache output_result_frame_cache;
};

}  // namespace vistrel::gui
