// What the two sources whose frames are read one by one by index have in
// common (an animation's frames, an image sequence's files): frames that are
// not due are passed without reading, a frame that cannot be read is
// reported and skipped, samples are composited over white, and progress
// moves every few frames and at the last. Given a range, such a source knows
// exactly which of its frames lie inside it, and reads only those.
#pragma once

#include <optional>

#include "core/analysis/frame_sampler.h"
#include "core/pipeline/frame_source.h"
#include "core/trim/frame_positions.h"

namespace vistrel {

inline constexpr int INDEXED_PROGRESS_EVERY_FRAMES = 5;

class IndexedFrameSource : public FrameSource, public FrameSampler {
 public:
  long long frame_count() const final { return span_ ? span_->count : input_frame_count(); }
  FrameRead reach(long long position) override;
  FrameRead read(long long position, cv::Mat& frame) override;
  void report_progress(long long position) override;
  std::optional<RangeUsed> range_used() const override;

  int sample_count() override;
  std::optional<cv::Mat> sample(int index) override;

 protected:
  IndexedFrameSource(Reporter& reporter, FrameSourceRules rules, std::optional<InputRange> range)
      : FrameSource(reporter, std::move(rules)), asked_range_(std::move(range)) {}

  // Every frame or image of the input, whatever the range.
  virtual long long input_frame_count() const = 0;
  // Where frame `index` of the input stands on the axis of the range.
  virtual double position_of(long long index) const = 0;
  // Frame `index` of the input as decoded, in its own layout; throws when it cannot be read.
  virtual cv::Mat load(long long index) = 0;
  // Says that frame `index` of the input could not be read (load threw `error`).
  virtual void report_unreadable(long long index, const std::exception& error) = 0;
  // What reading makes of a loaded frame; refusing ends the extraction.
  virtual FrameRead accept(long long /*index*/, cv::Mat loaded, cv::Mat& frame) {
    frame = std::move(loaded);
    return FrameRead::frame;
  }

  const std::optional<InputRange>& asked_range() const { return asked_range_; }
  // Narrows the source to the frames inside its range, once its frames are
  // known, on an axis that ends at `input_end`.
  void set_span(FrameSpan span, double input_end) {
    span_ = span;
    input_end_ = input_end;
  }
  const std::optional<FrameSpan>& span() const { return span_; }
  // The input's index of the frame at `position` (the range's first frame is position 0).
  long long input_index(long long position) const { return (span_ ? span_->first : 0) + position; }
  // The frame at `position` of the range was read.
  void note_reached(long long position);

 private:
  std::optional<InputRange> asked_range_;
  std::optional<FrameSpan> span_;
  double input_end_ = 0;
  std::optional<long long> first_reached_;
  std::optional<long long> last_reached_;
};

}  // namespace vistrel
