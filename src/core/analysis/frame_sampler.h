// The frames of one input as analysis samples them. The detectors here never
// open files: whoever owns the input (the pipeline's frame sources) offers
// its frames through this interface, reading each the way its kind of input
// is read and reporting a frame that fails the way that kind reports it.
#pragma once

#include <optional>

#include <opencv2/core.hpp>

namespace vistrel {

class FrameSampler {
 public:
  virtual ~FrameSampler() = default;

  // How many frames may be sampled; 0 when there is nothing to sample (the
  // input did not open). May throw when the input cannot be read at all.
  virtual int sample_count() = 0;
  // Frame `index` (0 .. sample_count() - 1) as 8-bit BGR, anything with
  // alpha composited over white; nothing when that frame cannot be read.
  virtual std::optional<cv::Mat> sample(int index) = 0;
};

}  // namespace vistrel
