#include "core/encoding/animation_fitting.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "core/dispatch/reporter.h"
#include "core/encoding/animation_scaling.h"
#include "core/encoding/animation_timing.h"
#include "core/imaging/animated_image_reader.h"
#include "core/records/site_limits.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

int whole_percent(double scale) { return static_cast<int>(scale * 100); }

void log(Reporter& reporter, const LogText& text, const TextArgs& args = {}) {
  reporter.log_message(text.key, text.japanese, args);
}

// The unfinished save beside the output, removed whatever happens.
struct PartFile {
  fs::path path;
  ~PartFile() { _remove_failed_animation_file(path); }
};

struct Search {
  const AnimationFitJob& job;
  const AnimationFrameSource& frames;
  const fs::path& output_path;
  AnimationEncoder& encoder;
  const AnimationFormat& format;
  AnimationPlan plan{};
  std::vector<int> steps{};
  PartFile part{fs::path(output_path).concat(".part")};
  FitResult result{};

  std::optional<std::int64_t> verified_size{};  // of the verified file now at the output path
  // A save dropped unfinished for its size. Until a later save replaces it,
  // it is what a plain search would hold at the output path.
  struct Dropped {
    std::size_t attempt;
    int step;
  };
  std::optional<Dropped> dropped{};

  AttemptFrames attempt_frames(const Attempt& attempt) const {
    // Keeping scaled frames pays when another step or attempt at the same
    // scale may follow, which without a limit happens only after a failure,
    // and when the encoder reads every frame twice.
    const bool reuse = encoder.reads_frames_twice() ||
                       (plan.size_limit_bytes && (steps.size() > 1 || plan.strategy != RetryStrategy::resolution_only));
    return AttemptFrames(frames, _select_animation_frame_indices(frames.size(), attempt.frame_count), attempt.scale,
                         plan.max_width, plan.max_height, reuse);
  }

  // For each frame of attempt `a`, how many later attempts at its scale
  // select it too. Compressing those first means that the frames which
  // show that an attempt is too large mostly show it for the following
  // attempts at that scale as well, which then cost nothing.
  std::vector<int> reuse_priority(std::size_t a) const {
    const Attempt& attempt = plan.attempts[a];
    const std::vector<std::size_t> selected = _select_animation_frame_indices(frames.size(), attempt.frame_count);
    std::vector<int> selections(frames.size(), 0);
    for (std::size_t later = a + 1; later < plan.attempts.size(); ++later) {
      if (plan.attempts[later].scale != attempt.scale) continue;
      for (std::size_t index : _select_animation_frame_indices(frames.size(), plan.attempts[later].frame_count))
        ++selections[index];
    }
    std::vector<int> priority;
    priority.reserve(selected.size());
    for (std::size_t index : selected) priority.push_back(selections[index]);
    return priority;
  }

  TextArgs step_args(int step, TextArgs args = {}) const {
    args.emplace_back(std::string(format.step_name), step);
    return args;
  }

  // A failed preparation costs only its step; a failed save ends the search.
  void report_failure(const EncodeOutcome& outcome, int step) {
    const LogText& text = outcome.status == EncodeStatus::prepare_failed ? format.prepare_failed : format.save_failed;
    log(job.reporter, text, step_args(step, {{"error", outcome.error}}));
    if (outcome.status == EncodeStatus::save_failed) result.save_error = outcome.error;
  }

  // Moves a complete save over the output and verifies it; false when the
  // move failed (reported as a failed save, the previous file stays) or the
  // file failed verification and was deleted.
  bool adopt_complete_save(int step) {
    std::error_code ec;
    fs::rename(part.path, output_path, ec);
    if (ec) {
      report_failure({EncodeStatus::save_failed, ec.message()}, step);
      return false;
    }
    dropped.reset();
    if (!_verify_animation_file(job.reporter, output_path, format.estimate.format_label)) {
      log(job.reporter, format.verify_failed_retry);
      _remove_failed_animation_file(output_path);
      verified_size.reset();
      return false;
    }
    verified_size = static_cast<std::int64_t>(fs::file_size(output_path));
    return true;
  }

  // Writes the dropped save again in full, as a plain search would have
  // left it at the output path; false when a stop request ended it.
  bool complete_dropped_save() {
    const Dropped save = *dropped;
    const Attempt& attempt = plan.attempts[save.attempt];
    const AttemptFrames attempt_frames = this->attempt_frames(attempt);
    const EncodeOutcome outcome =
        encoder.encode(attempt_frames, save.step, delays_for(attempt_frames.count()), part.path, std::nullopt);
    dropped.reset();
    if (outcome.status == EncodeStatus::stopped) {
      log(job.reporter, format.compression_stopped);
      return false;
    }
    if (outcome.status != EncodeStatus::written) report_failure(outcome, save.step);
    else adopt_complete_save(save.step);
    return true;
  }

  // Each frame's display time for an attempt of `count` frames: the
  // search tries the same frames whatever their timing.
  std::vector<int> delays_for(std::size_t count) const {
    return _compute_frame_delays(job.settings.frame_rate, static_cast<long long>(count), encoder.delay_unit());
  }

  void store_success(std::size_t count, double scale, int step, const std::vector<int>& delays) {
    FittedAttempt fitted;
    if (format.step_name == "colors") fitted.colors = step;
    else fitted.quality = step;
    fitted.scale = scale;
    fitted.frame_count = static_cast<int>(count);
    fitted.fps = _compute_animation_fps(job.settings.frame_rate, static_cast<long long>(count));
    fitted.duration_seconds = animation_seconds(delays, encoder.delay_unit());
    fitted.frame_duration_ms = job.settings.frame_rate.kept_length_seconds()
                                   ? fitted.duration_seconds * 1000.0 / static_cast<double>(std::max<std::size_t>(1, count))
                                   : _compute_frame_duration_ms(job.settings.frame_rate, static_cast<long long>(count));
    result.fitted = fitted;
  }

  void run() {
    Reporter& reporter = job.reporter;
    const AnimationSettings& settings = job.settings;
    const std::optional<std::pair<int, int>> first_size =
        frames.size() > 0 ? std::optional<std::pair<int, int>>({frames.first_frame_size().width,
                                                                frames.first_frame_size().height})
                          : std::nullopt;
    plan = plan_animation(reporter, settings.limits, format.estimate, static_cast<long long>(frames.size()), first_size,
                          static_cast<double>(job.total_frame_bytes),
                          [&](const AnimationPlan&) { steps = encoder.choose_steps(reporter, settings); });
    const std::optional<std::int64_t> limit = plan.size_limit_bytes;
    const bool attempt_messages = limit.has_value() || settings.limits.site_optimize_mode;
    // Without a limit the first save is kept: there is nothing to measure.
    const bool measure = limit && !job.plain_search && encoder.measures_sizes();
    const std::optional<cv::Size> first_frame =
        frames.size() > 0 ? std::optional<cv::Size>(frames.first_frame_size()) : std::nullopt;

    bool aborted = false;
    bool fitted = false;
    for (std::size_t a = 0; a < plan.attempts.size() && !aborted && !fitted && !result.save_error; ++a) {
      if (job.stopping()) {
        log(reporter, format.generation_stopped);
        aborted = true;
        break;
      }
      const Attempt& attempt = plan.attempts[a];
      const AttemptFrames attempt_frames = this->attempt_frames(attempt);
      const std::size_t count = attempt_frames.count();
      const std::vector<int> delays = delays_for(count);
      const double scale = _get_effective_animation_scale(first_frame, attempt.scale, plan.max_width, plan.max_height);
      for (std::size_t s = 0; s < steps.size() && !result.save_error; ++s) {
        const int step = steps[s];
        if (job.stopping()) {
          log(reporter, format.compression_stopped);
          aborted = true;
          break;
        }
        const TextArgs attempt_args =
            step_args(step, {{"count", static_cast<long long>(count)}, {"scale", whole_percent(scale)}});
        // While the bar is busy, the status line says which step is tried,
        // in the words of its attempt line.
        reporter.set_status_message(format.attempt.key, format.attempt.japanese, attempt_args);
        if (attempt_messages) log(reporter, format.attempt, attempt_args);
        const bool last_save = a + 1 == plan.attempts.size() && s + 1 == steps.size();
        const auto note = [&](StepEvidence evidence, std::optional<std::int64_t> size_bytes, bool exact) {
          result.steps.push_back(
              {static_cast<int>(count), whole_percent(scale), step, evidence, size_bytes, exact && size_bytes});
        };
        const auto known_size = [](const EncodeOutcome& outcome) {
          return outcome.size_bytes > 0 ? std::optional<std::int64_t>(outcome.size_bytes) : std::nullopt;
        };
        if (measure) {
          // A step known not to fit is what a plain search drops (or, as
          // the plan's last, leaves to be written in full at the end).
          const EncodeOutcome measured = encoder.measure(attempt_frames, step, limit, reuse_priority(a));
          if (measured.status == EncodeStatus::written && limit && measured.size_bytes > *limit) {
            note(StepEvidence::measured, measured.size_bytes, true);
            dropped = Dropped{a, step};
            continue;
          }
          if (measured.status != EncodeStatus::written) {
            if (measured.status == EncodeStatus::stopped) {
              log(reporter, format.compression_stopped);
              aborted = true;
              break;
            }
            if (measured.status == EncodeStatus::abandoned_oversized) {
              note(StepEvidence::measured, known_size(measured), false);
              dropped = Dropped{a, step};
            } else {
              note(StepEvidence::failed, std::nullopt, false);
              report_failure(measured, step);
            }
            continue;
          }
        }
        const EncodeOutcome outcome = encoder.encode(attempt_frames, step, delays, part.path,
                                                     last_save || measure ? std::nullopt : limit);
        if (outcome.status == EncodeStatus::stopped) {
          log(reporter, format.compression_stopped);
          aborted = true;
          break;
        }
        if (outcome.status == EncodeStatus::abandoned_oversized) {
          note(StepEvidence::measured, known_size(outcome), false);
          dropped = Dropped{a, step};
          continue;
        }
        if (outcome.status != EncodeStatus::written) {
          note(StepEvidence::failed, std::nullopt, false);
          report_failure(outcome, step);
          continue;
        }
        if (!adopt_complete_save(step)) {
          note(StepEvidence::failed, std::nullopt, false);
          continue;
        }
        note(StepEvidence::saved, *verified_size, true);
        if (!limit || *verified_size <= *limit) {
          store_success(count, scale, step, delays);
          log(reporter, format.success,
              step_args(step, {{"size", *verified_size / BYTES_PER_MB}, {"scale", whole_percent(scale)}}));
          fitted = true;
          break;
        }
      }
    }

    if (!aborted && dropped && !result.save_error) aborted = !complete_dropped_save();
    if (aborted || result.save_error) {
      result.aborted = aborted;
      _remove_failed_animation_file(output_path);
      return;
    }
    std::error_code ec;
    if (settings.limits.site_optimize_mode && limit && !fitted && fs::exists(output_path, ec))
      log(reporter, format.exceeded_site_limit);
    result.size_bytes = verified_size;
  }
};

}  // namespace

EncodeOutcome AnimationEncoder::measure(const AttemptFrames&, int, std::optional<std::int64_t>,
                                       const std::vector<int>&) {
  throw std::logic_error("this encoder cannot tell sizes before writing");
}

FitResult fit_animation(const AnimationFitJob& job, AnimationEncoder& encoder) {
  Search search{job, job.frames, job.output_path, encoder, encoder.format()};
  search.run();
  return search.result;
}

bool _verify_animation_file(Reporter& reporter, const fs::path& path, std::string_view format_label) {
  try {
    const auto reader = open_animated_image(path);
    if (reader->frame_count() < 1) throw ImageReadError("no frames");
    reader->seek(0);
    return true;
  } catch (const std::exception& e) {
    reporter.log_message("log.animation_verify_failed", "警告: {format_label}の検証に失敗しました - {error}",
                         {{"format_label", std::string(format_label)}, {"error", e.what()}});
    return false;
  }
}

void _remove_failed_animation_file(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace vistrel
