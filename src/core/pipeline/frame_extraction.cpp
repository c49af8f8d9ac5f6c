#include "core/pipeline/frame_extraction.h"

#include <algorithm>
#include <cmath>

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

// How the due frames are picked: every `step`-th frame read, or, by
// seconds, the first frame at or after each multiple of `period_seconds`
// from the first frame read (the step's frames for a constant rate, evenly
// spread in time for a variable one).
struct Sampling {
  long long step = 1;
  std::optional<double> period_seconds;
};

// A video's rate, count and length from the frames really read, by their
// own times: what the container announced is only an estimate. A rate within
// a hundredth of a percent of the announced one is the announced one (a
// constant rate measured through rounded times).
void describe_frames_read(ExtractionFacts& inputs, const FrameSource& source, const Sampling& sampling,
                          long long frames_read) {
  const std::optional<FramesSpanned> spanned = source.frames_spanned();
  if (!spanned || frames_read <= 0) return;
  const double span = spanned->end_seconds - spanned->first_seconds;
  if (span > 0) {
    double rate = static_cast<double>(frames_read) / span;
    if (const auto fps = source.fps(); fps && std::abs(rate - *fps) <= *fps * 1e-4) rate = *fps;
    inputs.source_fps = rate;
  }
  if (spanned->reached_end) {
    inputs.total_frames = frames_read;
    if (span > 0) inputs.duration = span;
  }
  if (sampling.period_seconds) inputs.sampled_fps = 1.0 / *sampling.period_seconds;
  else if (inputs.source_fps) inputs.sampled_fps = *inputs.source_fps / static_cast<double>(sampling.step);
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

Sampling sampling_of(RunContext& context, FrameSource& source, const FrameLimitDecision& decision) {
  const std::optional<double> fps = source.fps();
  if (!fps) return {};  // no time axis: every frame, the limit taking the first ones
  if (decision.site_settings && decision.frame_limit) {
    // The limit spread over every frame there is: the true count, not the container's.
    const long long count = source.exact_frame_count();
    return {count > *decision.frame_limit ? ceil_div(count, *decision.frame_limit) : 1, std::nullopt};
  }
  const ProcessingSettings& settings = context.settings;
  if (auto step = interval_step(settings.frame_interval_value, settings.interval_unit, *fps)) {
    Sampling sampling{*step, std::nullopt};
    if (settings.interval_unit == IntervalUnit::time) sampling.period_seconds = static_cast<double>(*step) / *fps;
    return sampling;
  }
  context.reporter.log_message("log.invalid_interval_input",
                               "警告: フレーム間隔の入力値が不正 ({value})。デフォルト値(1フレーム)を使用します。",
                               {{"value", settings.frame_interval_value}});
  return {};
}

// Whether the frame just reached is due.
class DueFrames {
 public:
  explicit DueFrames(const Sampling& sampling) : sampling_(sampling) {}

  bool due(long long position, std::optional<double> seconds) {
    if (!sampling_.period_seconds || !seconds) return position % sampling_.step == 0;
    if (!origin_) origin_ = *seconds;
    // Multiplied rather than summed, so that a constant rate's frames land on the grid exactly.
    const double from_origin = *seconds - *origin_;
    const double period = *sampling_.period_seconds;
    if (from_origin < static_cast<double>(next_) * period - InputRange::POSITION_TOLERANCE) return false;
    next_ = static_cast<long long>(std::floor((from_origin + InputRange::POSITION_TOLERANCE) / period)) + 1;
    return true;
  }

 private:
  Sampling sampling_;
  std::optional<double> origin_;
  long long next_ = 0;  // the first multiple of the period not yet met
};

struct Reading {
  long long frames_read = 0;
  bool reached_limit = false;
  bool refused = false;
  bool reached_end = false;  // the source ran out of frames (or past its range)
};

// Reads the source position by position until its end, a stop, the frame
// limit or a run of failed reads, handing the kept frames to the writer.
class FrameLoop {
 public:
  FrameLoop(RunContext& context, FrameSource& source, const ExtractionParams& params, const FrameOutput& output,
            const FrameLimitDecision& decision, const AppliedCrop& crop, const Sampling& sampling,
            OrderedFrameWriter& writer)
      : context_(context), source_(source), params_(params), output_(output), decision_(decision), crop_(crop),
        due_frames_(sampling), writer_(writer) {}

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
      FrameRead read = source_.reach(position);
      if (read == FrameRead::past_range || read == FrameRead::end) {
        reading.reached_end = true;
        break;
      }
      const bool due = read != FrameRead::failed && due_frames_.due(position, source_.reached_seconds());
      if (read == FrameRead::not_read && !due) {
        ++position;
        continue;
      }
      // Decoded fresh each time: the writer may still hold the previous frame.
      cv::Mat frame;
      if (due) {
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
  DueFrames due_frames_;
  OrderedFrameWriter& writer_;
  long long sampled_ = 0;
};

std::optional<InputMetadata> extract_sampled_frames(RunContext& context, FrameSource& source,
                                                    const ExtractionParams& params, const FrameOutput& output,
                                                    const FrameLimitDecision& decision, const AppliedCrop& crop) {
  Reporter& reporter = context.reporter;
  const Sampling sampling = sampling_of(context, source, decision);
  const long long step = sampling.step;
  const long long count = source.frame_count();
  long long estimated = ceil_div(decision.site_settings ? source.exact_frame_count() : count, step);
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
    reading = FrameLoop(context, source, params, output, decision, crop, sampling, writer).run();
    writer.finish();
  } catch (...) {
    if (!source.rules().keeps_partial_frames) delete_frame_files(writer.written_paths());
    throw;
  }
  if (reading.refused) {
    delete_frame_files(writer.written_paths());
    return std::nullopt;
  }
  source.announce_reading_end(reading.frames_read, reading.reached_end);
  // The bar ends full, whatever the estimate it started from.
  reporter._set_progress(progress_maximum, progress_maximum);

  ExtractionFacts inputs = metadata_inputs(source, output.is_animation);
  describe_frames_read(inputs, source, sampling, reading.frames_read);
  inputs.paths = writer.written_paths();
  inputs.written_frames = writer.written_frames();
  inputs.frame_interval = step;
  inputs.extracted = static_cast<int>(inputs.paths.size());
  inputs.estimated = estimated;
  InputMetadata record = _build_metadata(std::move(inputs), decision, context.settings);
  _attach_inline_duplicate_summary(record, params.duplicates);
  record.reached_limit = reading.reached_limit;
  record.frames_read = reading.frames_read;
  record.images_skipped = source.images_skipped();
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
