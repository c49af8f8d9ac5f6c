// Starting and stopping a run from the window; the run itself is the core's.
#include <QPushButton>
#include <thread>

#include "core/pipeline/run.h"
#include "core/pipeline/run_context.h"
#include "core/platform/paths.h"
#include "gui/app/video_frame_extractor.h"

namespace vistrel::gui {

ProcessingSettings VideoFrameExtractor::_capture_processing_settings() const {
  ProcessingSettings s;
  s.input_mode = input_mode;
  s.video_paths = video_paths;
  s.output_folder = path_text(output_folder);
  s.manual_crop_settings = manual_crop_settings;
  const OptionValues& v = *option_values;
  s.fps_mode = v.fps_mode.get();
  s.output_format = v.output_format.get();
  s.frame_interval_value = v.frame_interval_value.get();
  s.interval_unit = v.interval_unit.get();
  s.use_video_name = v.use_video_name.get();
  s.auto_crop_letterbox = v.auto_crop_letterbox.get();
  s.remove_duplicates_var = v.remove_duplicates_var.get();
  s.similarity_threshold = v.similarity_threshold.get();
  s.pause_after_animation = v.pause_after_animation.get();
  s.site_preset_key = v.site_preset_key.get();
  s.manual_frame_limit = v.manual_frame_limit.get();
  s.manual_size_limit = v.manual_size_limit.get();
  s.manual_max_width = v.manual_max_width.get();
  s.manual_max_height = v.manual_max_height.get();
  s.jpg_quality_value = v.jpg_quality_value.get();
  s.png_compression_value = v.png_compression_value.get();
  s.gif_color_choice = v.gif_color_choice.get();
  s.webp_quality_choice = v.webp_quality_choice.get();
  s.gif_fps_mode = v.gif_fps_mode.get();
  s.webp_fps_mode = v.webp_fps_mode.get();
  s.gif_fps_value = v.gif_fps_value.get();
  s.webp_fps_value = v.webp_fps_value.get();
  s.gif_alpha_threshold = v.gif_alpha_threshold.get();
  return s;
}

void VideoFrameExtractor::start_extraction() {
  if (_is_processing_running()) return;
  stop_requested = false;
  processing_settings = _capture_processing_settings();
  auto run_settings = std::make_shared<const ProcessingSettings>(*processing_settings);
  _set_processing_ui_locked(true);
  Reporter& report = *reporter;
  report._set_extraction_controls(ControlState::disabled, ControlState::normal);
  report._set_progress(0.0);
  reporter->clear_log();

  // The processing thread is not waited for when the window closes: the
  // program leaves without running destructors (see main), so the objects it
  // uses stay valid until the process ends.
  std::thread([this, run_settings] {
    RunContext context(*run_settings, *reporter, stop_requested);
    try {
      process_all_videos(context);
    } catch (...) {
      // The run catches its own errors per input; anything else still ends the run cleanly.
      report_unwaited_dispatch_error(std::current_exception());
    }
    ui_queue->_dispatch_ui(
        [this] {
          processing_settings.reset();
          _set_processing_ui_locked(false);
        },
        true);
    reporter->_set_extraction_controls(ControlState::normal, ControlState::disabled);
  }).detach();
}

void VideoFrameExtractor::stop_extraction() {
  stop_requested = true;
  Reporter& report = *reporter;
  report._set_extraction_controls(std::nullopt, ControlState::disabled);
  report.log_message("log.stop_requested", "停止が要求されました。処理を中断しています...");
  report.set_overall_status("status.stopping", "停止中...");
}

}  // namespace vistrel::gui
