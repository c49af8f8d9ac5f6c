#include "core/pipeline/frame_extraction.h"

#include <algorithm>

#include "core/analysis/duplicate_detection.h"
#include "core/dispatch/reporter.h"
#include "core/encoding/still_encoding.h"
#include "core/imaging/alpha.h"
#include "core/pipeline/frame_files.h"
#include "core/pipeline/frame_limit.h"
#include "core/pipeline/frame_source.h"
#include "core/pipeline/run_context.h"
#include "core/platform/file_bytes.h"
#include "core/platform/paths.h"
#include "core/text/numbers.h"
#include "core/text/strings.h"

namespace vistrel {
namespace {

long long ceil_div(long long a, long long b) { return (a + b - 1) / b; }

// Frames waiting to be encoded: enough to keep every worker busy while the
// next frames decode, few enough to keep memory flat.
std::size_t frames_in_flight(const ThreadPool& pool) { return pool.size() * 2 + 2; }

// What the frames of one input become.
struct FrameOutput {
  bool is_animation = false;
  FrameNaming naming;
  bool keep_alpha = false;
};

FrameOutput frame_output(const RunContext& context, const FrameSource& source, const std::string& base_name) {
  const ProcessingSettings& settings = context.settings;
  const OutputFormat format = settings.output_format;
  FrameOutput output;
  output.is_animation = source.rules().always_makes_animation || is_animation_format(format);
  output.naming.folder = context.final_output_path;
  output.naming.stem = source.rules().frame_stem.value_or(settings.use_video_name ? base_name : std::string("frame"));
  // Animations are made from PNG intermediates, which keep alpha.
  output.naming.extension = output.is_animation || format == OutputFormat::png ? "png" : "jpg";
  output.keep_alpha = _should_preserve_alpha_for_output(output.naming.extension, output.is_animation);
  return output;
}

ExtractionFacts metadata_inputs(const FrameSource& source, bool is_animation) {
  ExtractionFacts inputs;
  inputs.source_fps = source.fps();
  inputs.total_frames = source.frame_count();
  if (const auto fps = source.fps()) inputs.duration = source.frame_count() / *fps;
  inputs.is_animation_output = is_animation;
  return inputs;
}

std::optional<InputMetadata> extract_final_frame(RunContext& context, FrameSource& source,
                                                 const ExtractionParams& params, const FrameOutput& output,
                                                 const FrameLimitDecision& decision, const AppliedCrop& crop) {
  Reporter& reporter = context.reporter;
  source.announce_final_frame();
  _log_limit_summary(reporter, decision.limit_sources, decision.frame_limit);
  const std::filesystem::path path = output.naming.folder / path_from_text(output.naming.final_name());
  bool write_failed = false;
  try {
    const std::optional<cv::Mat> last = source.last_frame();
    if (!last) return std::nullopt;
    const cv::Mat frame = source.output_frame(crop_frame_by_ratio(*last, crop.info, crop.rounding), output.keep_alpha);
    auto [ok, bytes] = imencode_with_settings("." + output.naming.extension, frame, context.settings, output.is_animation);
    if (!ok) {
      source.report_final_frame_not_saved();
      return std::nullopt;
    }
    write_file_bytes(path, bytes);
  } catch (const std::filesystem::filesystem_error& e) {
    // The frame was there; the disk refused it. The input fails as one whose
    // file could not be written, as in every other mode.
    log_write_error(reporter, output.naming.final_name(), e);
    write_failed = true;
  } catch (const std::exception& e) {
    if (!source.report_final_frame_error(e)) throw;
    return std::nullopt;
  }
  if (!write_failed) {
    const double full = static_cast<double>(std::max<long long>(1, source.frame_count()));
    reporter._set_progress(full, full);
  }

  ExtractionFacts inputs = metadata_inputs(source, output.is_animation);
  if (!write_failed) inputs.paths = {path_text(path)};
  inputs.frame_interval = std::max<long long>(1, source.frame_count());
  inputs.extracted = write_failed ? 0 : 1;
  inputs.estimated = 1;
  InputMetadata record = _build_metadata(std::move(inputs), decision, context.settings);
  record.frames_read = 1;
  record.range = source.range_used();
  record.write_errors = write_failed;
  return _attach_inline_duplicate_summary(record, params.duplicates);
}

long long sampling_step(RunContext& context, const FrameSource& source, const FrameLimitDecision& decision) {
  const std::optional<double> fps = source.fps();
  if (!fps) return 1;  // no time axis: every frame, the limit taking the first ones
  const long long count = source.frame_count();
  if (decision.site_settings && decision.frame_limit)
    return count > *decision.frame_limit ? ceil_div(count, *decision.frame_limit) : 1;
  const ProcessingSettings& settings = context.settings;
  if (auto step = interval_step(settings.frame_interval_value, settings.interval_unit, *fps)) return *step;
  context.reporter.log_message("log.invalid_interval_input",
                               "警告: フレーム間隔の入力値が不正 ({value})。デフォルト値(1フレーム)を使用します。",
                               {{"value", settings.frame_interval_value}});
  return 1;
}

struct Reading {
  long long frames_read = 0;
  bool reached_limit = false;
  bool refused = false;
};

// Reads the source position by position until its end, a stop, the frame
// limit or a run of failed reads, handing the kept frames to the writer.
class FrameLoop {
 public:
  FrameLoop(RunContext& context, FrameSource& source, const ExtractionParams& params, const FrameOutput& output,
            const FrameLimitDecision& decision, const AppliedCrop& crop, long long step, OrderedFrameWriter& writer)
      : context_(context), source_(source), params_(params), output_(output), decision_(decision), crop_(crop),
        step_(step), writer_(writer) {}

  Reading run() {
    Reporter& reporter = context_.reporter;
    Reading reading;
    long long position = 0;
    int failures = 0;
    const long long end = source_.reading_end();
    while (position < end) {
      // A file that could not be written ends the input: the next ones
      // would fail the same way, and the input is failed already.
      if (writer_.write_failed()) break;
      if (context_.stopping()) {
        reporter.log_message("log.frame_extraction_stopped", "フレーム処理を中断しました");
        break;
      }
      const bool due = position % step_ == 0;
      FrameRead read = source_.reach(position);
      if (read == FrameRead::past_range) break;
      if (read == FrameRead::not_read && !due) {
        ++position;
        continue;
      }
      // Decoded fresh each time: the writer may still hold the previous frame.
      cv::Mat frame;
      if (due && read != FrameRead::failed) {
        if (limit_reached()) {
          reading.reached_limit = true;
          break;
        }
        read = source_.read(position, frame);
      }
      if (read == FrameRead::failed) {
        if (++failures >= MAX_CONSECUTIVE_READ_FAILURES) {
          reporter.log_message("log.frame_read_errors_exceeded", "フレーム読み込みエラーが続いたため処理を終了します。");
          break;
        }
        continue;
      }
      failures = 0;
      if (read == FrameRead::refused) {
        reading.refused = true;
        break;
      }
      if (read == FrameRead::frame) {
        ++reading.frames_read;
        if (due) keep(frame, position);
      }
      ++position;
      source_.report_progress(position - 1);
    }
    return reading;
  }

 private:
  void keep(const cv::Mat& frame, long long position) {
    const cv::Mat cropped = crop_frame_by_ratio(frame, crop_.info, crop_.rounding);
    const bool duplicate = params_.duplicates && is_inline_duplicate(cropped, source_.rules().duplicate_flattening,
                                                                     *params_.duplicates, context_.reporter,
                                                                     params_.input_name);
    ++sampled_;  // duplicates count towards the frame limit too
    if (!duplicate) writer_.submit(source_.output_frame(cropped, output_.keep_alpha), position);
  }

  bool limit_reached() {
    const std::optional<int> limit = decision_.frame_limit;
    if (!limit || sampled_ < *limit) return false;
    if (source_.rules().limit_counts_written_frames) {
      writer_.finish();
      if (static_cast<long long>(writer_.written_paths().size()) < *limit) return false;
    }
    if (source_.rules().announces_limit_stop)
      context_.reporter.log_message("log.limit_reached_stop", "{label}: {limit}枚に達したため処理を終了します。",
                                    {{"label", binding_label_text(decision_.binding_labels, context_.translator())},
                                     {"limit", *limit}});
    return true;
  }

  RunContext& context_;
  FrameSource& source_;
  const ExtractionParams& params_;
  const FrameOutput& output_;
  const FrameLimitDecision& decision_;
  const AppliedCrop& crop_;
  long long step_;
  OrderedFrameWriter& writer_;
  long long sampled_ = 0;
};

std::optional<InputMetadata> extract_sampled_frames(RunContext& context, FrameSource& source,
                                                    const ExtractionParams& params, const FrameOutput& output,
                                                    const FrameLimitDecision& decision, const AppliedCrop& crop) {
  Reporter& reporter = context.reporter;
  const long long count = source.frame_count();
  const long long step = sampling_step(context, source, decision);
  long long estimated = ceil_div(count, step);
  if (decision.frame_limit) estimated = std::min<long long>(estimated, *decision.frame_limit);
  source.announce_sampling({step, estimated});
  if (!source.rules().states_limit_before_crop)
    _log_limit_summary(reporter, decision.limit_sources, decision.frame_limit);
  const double progress_maximum = static_cast<double>(std::max<long long>(1, count));
  reporter._set_progress(0.0, progress_maximum);

  OrderedFrameWriter writer(context, output.naming, output.is_animation, context.workers(),
                            frames_in_flight(context.workers()),
                            [&source](const FrameEncodingFailure& failure) { source.report_encoding_failure(failure); });
  Reading reading;
  try {
    reading = FrameLoop(context, source, params, output, decision, crop, step, writer).run();
    writer.finish();
  } catch (...) {
    if (!source.rules().keeps_partial_frames) delete_frame_files(writer.written_paths());
    throw;
  }
  if (reading.refused) {
    delete_frame_files(writer.written_paths());
    return std::nullopt;
  }
  source.announce_reading_end(reading.frames_read);
  reporter._set_progress(progress_maximum);

  ExtractionFacts inputs = metadata_inputs(source, output.is_animation);
  inputs.paths = writer.written_paths();
  inputs.written_frames = writer.written_frames();
  inputs.frame_interval = step;
  inputs.extracted = static_cast<int>(inputs.paths.size());
  inputs.estimated = estimated;
  InputMetadata record = _build_metadata(std::move(inputs), decision, context.settings);
  _attach_inline_duplicate_summary(record, params.duplicates);
  record.reached_limit = reading.reached_limit;
  if (source.rules().reports_frames_read) record.frames_read = reading.frames_read;
  record.write_errors = writer.write_failed();
  record.range = source.range_used();
  if (record.paths.empty() && source.rules().warns_when_nothing_written)
    reporter.log_message("log.no_frames_extracted", "警告: 処理できたフレームがありません。");
  return record;
}

std::optional<InputMetadata> extract(RunContext& context, FrameSource& source, const ExtractionParams& params) {
  Reporter& reporter = context.reporter;
  if (!source.open()) return std::nullopt;
  const FrameOutput output = frame_output(context, source, params.base_name);
  const FrameLimitDecision decision =
      _determine_frame_limit(output.is_animation, context.settings, context.translator(), &reporter);
  if (source.rules().states_limit_before_crop)
    _log_limit_summary(reporter, decision.limit_sources, decision.frame_limit);
  source.announce_limit(decision);
  const AppliedCrop crop = choose_crop(reporter, params.crop, [&] { return source.detect_letterbox_bars(); });
  if (context.settings.fps_mode == FPS_MODE_FINAL_FRAME && source.rules().has_last_frame)
    return extract_final_frame(context, source, params, output, decision, crop);
  return extract_sampled_frames(context, source, params, output, decision, crop);
}

}  // namespace

std::optional<long long> interval_step(std::string_view interval_text, IntervalUnit unit, double fps) {
  const auto number = parse_real_number(interval_text);
  if (!number || *number <= 0) return std::nullopt;
  double raw = unit == IntervalUnit::frame ? *number : *number * fps;
  // Beyond any frame count: only the first frame is due.
  constexpr double largest = 9.0e18;
  if (!(raw < largest)) raw = largest;
  return std::max<long long>(1, static_cast<long long>(raw));
}

std::optional<InputMetadata> extract_frames(RunContext& context, FrameSource& source, const ExtractionParams& params) {
  try {
    return extract(context, source, params);
  } catch (const std::exception& e) {
    if (!source.report_extraction_error(e)) throw;
    return std::nullopt;
  }
}

}  // namespace vistrel
