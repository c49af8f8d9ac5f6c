// Where letterbox detection samples videos, animations and image sequences.
// Frames are measured as they are sampled, so at most one decoded frame is held.
#include "core/analysis/letterbox_detectors.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace vistrel {
namespace {

// Reads go this far on each side of a position, so one video position costs up to five reads.
constexpr int NEIGHBOURS = 2;

void log_letterbox_error(Reporter& reporter, const std::exception& e) {
  reporter.log_message("log.letterbox_error", "黒帯検出エラー: {error}", {{"error", e.what()}});
}

// Keeps the measurement of each frame and not the frame itself. A frame for which the measuring
// function returns nothing adds no entry, so consensus may be asked about fewer frames than were
// sampled, or about an empty list.
class Measurements {
 public:
  explicit Measurements(int black_threshold) : black_threshold_(black_threshold) {}
  void add(const cv::Mat& bgr) {
    if (auto m = _measure_letterbox_frame(bgr, black_threshold_)) list_.push_back(*m);
  }
  CropInfo consensus(Reporter& reporter) const { return _letterbox_consensus(list_, reporter); }

 private:
  int black_threshold_;
  std::vector<LetterboxMeasurement> list_;
};

// Animation frames and sequence images are read exactly, one sample each.
CropInfo detect_at_sample_indices(FrameSampler& frames, Reporter& reporter, int sample_frames, int black_threshold) {
  // The sample count, each read, the measuring and the consensus all run inside the try, so an
  // exception from any of them is logged and ends as an empty CropInfo. Measurements taken before
  // the exception are dropped.
  try {
    Measurements measurements(black_threshold);
    for (int index : _letterbox_sample_indices(frames.sample_count(), sample_frames))
      if (const auto frame = frames.sample(index)) measurements.add(*frame);
    return measurements.consensus(reporter);
  } catch (const std::exception& e) {
    log_letterbox_error(reporter, e);
    return {};
  }
}

}  // namespace

std::vector<int> _letterbox_video_positions(int frame_count, int sample_frames) {
  if (frame_count <= 0) return {};
  // At least one sample and at most one per frame: 10 samples asked of 3 frames become 3. The
  // early return for n == 1 below also keeps n - 1 from being a zero divisor in the loop.
  const int n = std::min(std::max(1, sample_frames), frame_count);
  if (n == 1) return {static_cast<int>(frame_count * 0.5)};
  const double start = frame_count > 10 ? 0.05 : 0.0;
  const double end = frame_count > 10 ? 0.95 : 1.0;
  std::vector<int> positions;
  for (int i = 0; i < n; ++i) {
    // With 10 frames and n = 4 this gives 0, 3.33, 6.67 and 10, which end as 0, 3, 6 and 9. With
    // 11 frames and n = 2 it gives 0.55 and 10.45, so 0 and 10.
    const double position = (start + (end - start) * i / (n - 1)) * frame_count;
    // The clamp is needed when the range ends at 1.0: the last position then equals frame_count,
    // one past the last index.
    positions.push_back(static_cast<int>(std::clamp(position, 0.0, static_cast<double>(frame_count - 1))));
  }
  return positions;
}

std::vector<int> _letterbox_sample_indices(int frame_count, int sample_frames) {
  if (frame_count <= 0) return {};
  const int n = std::min(std::max(1, sample_frames), frame_count);
  if (n == 1) return {frame_count / 2};
  std::vector<int> indices;
  // The first index is 0 and the last is frame_count - 1. For 10 frames and n = 3 the middle value
  // is 4.5, which becomes 4 under the default rounding mode.
  for (int i = 0; i < n; ++i)
    indices.push_back(static_cast<int>(std::nearbyint(static_cast<double>(i) * (frame_count - 1) / (n - 1))));
  return indices;
}

CropInfo detect_letterbox(FrameSampler& video, Reporter& reporter, int sample_frames, int black_threshold) {
  try {
    const int frame_count = video.sample_count();
    Measurements measurements(black_threshold);
    for (int position : _letterbox_video_positions(frame_count, sample_frames)) {
      // Windows of close positions overlap and are not merged. With positions 0, 3, 6 and 9,
      // frames 1 and 2 are read for both 0 and 3, and so can be counted twice in the consensus.
      for (int offset = -NEIGHBOURS; offset <= NEIGHBOURS; ++offset) {
        const int index = position + offset;
        // Out-of-range neighbours are skipped, not moved to the edge, so position 0 reads only
        // frames 0, 1 and 2.
        if (index < 0 || index >= frame_count) continue;
        if (const auto frame = video.sample(index)) measurements.add(*frame);
      }
    }
    return measurements.consensus(reporter);
  } catch (const std::exception& e) {
    log_letterbox_error(reporter, e);
    return {};
  }
}

CropInfo detect_letterbox_from_gif_webp(FrameSampler& animation, Reporter& reporter, int sample_frames,
                                        int black_threshold) {
  return detect_at_sample_indices(animation, reporter, sample_frames, black_threshold);
}

CropInfo detect_letterbox_from_images(FrameSampler& images, Reporter& reporter, int sample_frames,
                                      int black_threshold) {
  return detect_at_sample_indices(images, reporter, sample_frames, black_threshold);
}

}  // namespace vistrel
