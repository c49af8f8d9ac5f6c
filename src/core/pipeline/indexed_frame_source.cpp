/*
 * Turns positions counted from the range's first frame into input indexes, then loads each frame,
 * passes it through accept and notes how far reading got. Reading and sampling both rely on load
 * and report_unreadable, so a frame that throws becomes a return value and the caller can go on to
 * the next one. Only read moves the marks that range_used reports; sampling leaves them alone.
 */
#include "core/pipeline/indexed_frame_source.h"

#include <algorithm>

#include "core/dispatch/reporter.h"
#include "core/imaging/alpha.h"

namespace vistrel {

FrameRead IndexedFrameSource::reach(long long /*position*/) { return FrameRead::not_read; }

void IndexedFrameSource::note_reached(long long position) {
  if (!span_) return;
  if (!first_reached_) first_reached_ = position;
  last_reached_ = position;
}

FrameRead IndexedFrameSource::read(long long position, cv::Mat& frame) {
  const long long index = input_index(position);
  try {
    const FrameRead read = accept(index, load(index), frame);
    // Only frames really read count as the range's first and last.
    if (read == FrameRead::frame) note_reached(position);
    return read;
  } catch (const std::exception& e) {
    report_unreadable(index, e);
    return FrameRead::unreadable;
  }
}

void IndexedFrameSource::report_progress(long long position) {
  // With 12 frames, positions 0, 5, 10 and 11 report 1, 6, 11 and 12.
  const long long count = frame_count();
  if (position % INDEXED_PROGRESS_EVERY_FRAMES == 0 || position == count - 1)
    reporter_._set_progress(static_cast<double>(std::min(position + 1, count)));
}

std::optional<RangeUsed> IndexedFrameSource::range_used() const {
  if (!asked_range_) return std::nullopt;
  RangeUsed used = RangeUsed::of(*asked_range_, input_end_);
  // position_of takes an input index, so the span's offset is added first: with a span starting at
  // 30, position 2 is input frame 32. If no frame was read, the values from RangeUsed::of stand.
  if (first_reached_) used.first_frame = position_of(input_index(*first_reached_));
  if (last_reached_) used.last_frame = position_of(input_index(*last_reached_));
  return used;
}

int IndexedFrameSource::sample_count() { return static_cast<int>(frame_count()); }

std::optional<cv::Mat> IndexedFrameSource::sample(int index) {
  const long long input = input_index(index);
  try {
    return composite_onto_background(load(input));
  } catch (const std::exception& e) {
    report_unreadable(input, e);
    return std::nullopt;
  }
}

}  // namespace vistrel
