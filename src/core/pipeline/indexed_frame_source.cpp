#include "core/pipeline/indexed_frame_source.h"

#include <algorithm>

#include "core/dispatch/reporter.h"
#include "core/imaging/alpha.h"

namespace vistrel {

FrameRead IndexedFrameSource::read(long long position, cv::Mat& frame) {
  try {
    return accept(position, load(position), frame);
  } catch (const std::exception& e) {
    report_unreadable(position, e);
    return FrameRead::unreadable;
  }
}

void IndexedFrameSource::report_progress(long long position) {
  const long long count = frame_count();
  if (position % INDEXED_PROGRESS_EVERY_FRAMES == 0 || position == count - 1)
    reporter_._set_progress(static_cast<double>(std::min(position + 1, count)));
}

std::optional<cv::Mat> IndexedFrameSource::sample(int index) {
  try {
    return composite_onto_background(load(index));
  } catch (const std::exception& e) {
    report_unreadable(index, e);
    return std::nullopt;
  }
}

}  // namespace vistrel
