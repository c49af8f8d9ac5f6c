// One input seen as a row of frames by the extraction loop
// (frame_extraction.h): a video, an animated GIF or WebP, or the images of an
// image sequence. The loop is the same for all of them; where the kinds of
// input differ (how they read and fail, how they report progress, what they
// say to the user, what their frames are called) the difference is a rule in
// FrameSourceRules or a small virtual here, never a copy of the loop.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <opencv2/core.hpp>

#include "core/analysis/duplicate_detection.h"
#include "core/pipeline/frame_files.h"
#include "core/pipeline/frame_limit.h"
#include "core/records/crop_info.h"
#include "core/records/input_range.h"

namespace vistrel {

class Reporter;

// A decoder that keeps losing frames gives up after this many failed reads in a row.
inline constexpr int MAX_CONSECUTIVE_READ_FAILURES = 10;

// What came of reaching or reading one position of a source.
enum class FrameRead {
  frame,       // a frame was read
  not_read,    // the position was reached without reading anything
  unreadable,  // this frame cannot be read; the source has said so, and reading goes on after it
  failed,      // the read failed; the next read is taken for the same position
  refused,     // the input cannot be used at all; the source has said why
  past_range,  // the position lies past the end of the source's range: reading ends
  end,         // the source has no frame left: reading ends, as it should
};

// The sampling the loop decided on, for the source's summary line.
struct SamplingPlan {
  long long step = 1;
  long long estimated = 0;
};

// Where the frames read lie on the source's own clock, for a source whose
// frames carry times: what the record says of the rate and the length.
struct FramesSpanned {
  double first_seconds = 0;  // the first frame read
  double end_seconds = 0;    // where the last one read stops being shown
  bool reached_end = false;  // reading went on to the end of the source (or of its range)
};

// The fixed ways in which one kind of input differs from the others.
struct FrameSourceRules {
  // How a frame's alpha is flattened for the perceptual duplicate check.
  AlphaFlattening duplicate_flattening = AlphaFlattening::float_blend;
  // The input always becomes an animation, whatever the output format says.
  bool always_makes_animation = false;
  // The frames' name stem when it is not the input's ("frame" or its base name).
  std::optional<std::string> frame_stem;
  // The final-frame mode takes the source's last frame; without one the mode does not apply.
  bool has_last_frame = true;
  // The limit summary is logged right after the limit is decided, before the
  // crop is chosen, rather than after the sampling summary.
  bool states_limit_before_crop = false;
  // The frame limit counts the frames written rather than the frames sampled
  // (which include duplicates and frames that could not be written).
  bool limit_counts_written_frames = false;
  // Reaching the frame limit is logged when reading stops there.
  bool announces_limit_stop = true;
  // Frames written before an unexpected error stay on disk.
  bool keeps_partial_frames = true;
  // An input that gave no frame file gets a warning.
  bool warns_when_nothing_written = true;
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  FrameSource(const FrameSource&) = delete;
  FrameSource& operator=(const FrameSource&) = delete;

  const FrameSourceRules& rules() const { return rules_; }

  // Opens the input and learns its frame count and rate; false, having said
  // why, when it cannot be used. Errors it throws go to report_extraction_error.
  // A source given a range narrows itself to it here: from then on its
  // frames, positions, count and rate are those inside the range, and an
  // input that holds nothing there cannot be used (range_holds_no_frame()).
  virtual bool open() = 0;
  // The frames known before reading; for a video only an estimate, for
  // progress and the summary line.
  virtual long long frame_count() const = 0;
  // The frames there are, where a rule needs the true number before reading
  // (the site's frame limit spread over the whole input).
  virtual long long exact_frame_count() { return frame_count(); }
  // None for an input without a time axis: every one of its frames is used.
  virtual std::optional<double> fps() const = 0;
  // Reading stops before this position even when frames remain.
  virtual long long reading_end() const { return frame_count(); }
  // Yes when open() refused the input because its range holds none of its frames.
  virtual bool range_holds_no_frame() const { return false; }

  // Letterbox detection over this input's own frames, with its kind's sampling.
  virtual CropInfo detect_letterbox_bars() = 0;

  // Lines of the source's own: right after the frame limit is decided, and
  // before reading with the sampling decided.
  virtual void announce_limit(const FrameLimitDecision& /*decision*/) {}
  virtual void announce_sampling(const SamplingPlan& /*plan*/) {}
  // After reading, with the frames read and whether reading went on to the
  // end of the source (not cut short by a stop, the limit or read errors).
  virtual void announce_reading_end(long long /*frames_read*/, bool /*reached_end*/) {}

  // Gets to `position`, reading only what must be read to get there.
  virtual FrameRead reach(long long position) = 0;
  // The presentation time of the frame just reached, when the source knows
  // it before reading the frame: sampling by seconds then goes by it.
  virtual std::optional<double> reached_seconds() const { return std::nullopt; }
  // Where the frames read so far lie, for a source whose frames carry times.
  virtual std::optional<FramesSpanned> frames_spanned() const { return std::nullopt; }
  // The frame at the position just reached, 8-bit BGR or BGRA; it may share
  // the source's own buffer until the next reach or read.
  virtual FrameRead read(long long position, cv::Mat& frame) = 0;
  // The cropped frame as it is encoded; it must stay valid after the source
  // reads on, since it may wait in the writer's queue. As it is by default,
  // for sources that decode every frame into a buffer of its own.
  virtual cv::Mat output_frame(const cv::Mat& cropped, bool /*keep_alpha*/) const { return cropped; }
  // After the frame at `position` was handled.
  virtual void report_progress(long long position) = 0;
  // Logs a frame the encoder could not turn into file bytes (it is skipped).
  virtual void report_encoding_failure(const FrameEncodingFailure& failure) = 0;

  // The final-frame mode (when rules().has_last_frame).
  virtual void announce_final_frame() {}
  // The last readable frame, or nothing, having said why.
  virtual std::optional<cv::Mat> last_frame() { return std::nullopt; }
  virtual void report_final_frame_not_saved() {}
  // Yes when the error was reported here and the extraction gives nothing;
  // no passes it on to report_extraction_error.
  virtual bool report_final_frame_error(const std::exception& /*error*/) { return false; }

  // An error that ended the extraction; yes when it was reported here and
  // the extraction gives nothing, no when it must go on to the caller.
  virtual bool report_extraction_error(const std::exception& error) = 0;

  // What was read of the range the source was given; nothing without one.
  virtual std::optional<RangeUsed> range_used() const { return std::nullopt; }
  // Images of a sequence that could not be read and were left out; nothing
  // for other kinds of input.
  virtual std::optional<int> images_skipped() const { return std::nullopt; }

 protected:
  FrameSource(Reporter& reporter, FrameSourceRules rules) : reporter_(reporter), rules_(std::move(rules)) {}

  Reporter& reporter_;

 private:
  FrameSourceRules rules_;
};

}  // namespace vistrel
