// What the two sources whose frames are read one by one by index have in
// common (an animation's frames, an image sequence's files): frames that are
// not due are passed without reading, a frame that cannot be read is
// reported and skipped, samples are composited over white, and progress
// moves every few frames and at the last.
#pragma once

#include "core/analysis/frame_sampler.h"
#include "core/pipeline/frame_source.h"

namespace vistrel {

inline constexpr int INDEXED_PROGRESS_EVERY_FRAMES = 5;

class IndexedFrameSource : public FrameSource, public FrameSampler {
 public:
  FrameRead reach(long long /*position*/) override { return FrameRead::not_read; }
  FrameRead read(long long position, cv::Mat& frame) override;
  void report_progress(long long position) override;

  std::optional<cv::Mat> sample(int index) override;

 protected:
  using FrameSource::FrameSource;

  // Frame `index` as decoded, in its own layout; throws when it cannot be read.
  virtual cv::Mat load(long long index) = 0;
  // Says that frame `index` could not be read (load threw `error`).
  virtual void report_unreadable(long long index, const std::exception& error) = 0;
  // What reading makes of a loaded frame; refusing ends the extraction.
  virtual FrameRead accept(long long /*index*/, cv::Mat loaded, cv::Mat& frame) {
    frame = std::move(loaded);
    return FrameRead::frame;
  }
};

}  // namespace vistrel
