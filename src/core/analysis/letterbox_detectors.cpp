// Sampling videos, animations and image sequences for letterbox detection.
// Frames are measured as they are read, so at most one decoded frame is held.
#include "core/analysis/letterbox_detectors.h"

#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/imaging/alpha.h"
#include "core/imaging/animated_image_reader.h"
#include "core/imaging/image_file.h"

namespace vistrel {
namespace {

constexpr int NEIGHBOURS = 2;

void log_letterbox_error(Reporter& reporter, const std::exception& e) {
  reporter.log_message("log.letterbox_error", "黒帯検出エラー: {error}", {{"error", e.what()}});
}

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

}  // namespace

std::vector<int> _letterbox_video_positions(int frame_count, int sample_frames) {
  if (frame_count <= 0) return {};
  const int n = std::min(std::max(1, sample_frames), frame_count);
  if (n == 1) return {static_cast<int>(frame_count * 0.5)};
  const double start = frame_count > 10 ? 0.05 : 0.0;
  const double end = frame_count > 10 ? 0.95 : 1.0;
  std::vector<int> positions;
  for (int i = 0; i < n; ++i) {
    const double position = (start + (end - start) * i / (n - 1)) * frame_count;
    positions.push_back(static_cast<int>(std::clamp(position, 0.0, static_cast<double>(frame_count - 1))));
  }
  return positions;
}

std::vector<int> _letterbox_sample_indices(int frame_count, int sample_frames) {
  if (frame_count <= 0) return {};
  const int n = std::min(std::max(1, sample_frames), frame_count);
  if (n == 1) return {frame_count / 2};
  std::vector<int> indices;
  for (int i = 0; i < n; ++i)
    indices.push_back(static_cast<int>(std::nearbyint(static_cast<double>(i) * (frame_count - 1) / (n - 1))));
  return indices;
}

CropInfo detect_letterbox(const std::filesystem::path& video_path, Reporter& reporter, int sample_frames,
                          int black_threshold) {
  try {
    cv::VideoCapture capture(video_path.string());  // released by its destructor on every path
    if (!capture.isOpened()) return {};
    const double reported = capture.get(cv::CAP_PROP_FRAME_COUNT);
    if (!(reported >= 1.0)) return {};
    const int frame_count = static_cast<int>(std::min(reported, 2147483647.0));
    Measurements measurements(black_threshold);
    cv::Mat frame;
    for (int position : _letterbox_video_positions(frame_count, sample_frames)) {
      for (int offset = -NEIGHBOURS; offset <= NEIGHBOURS; ++offset) {
        const int index = position + offset;
        if (index < 0 || index >= frame_count) continue;
        capture.set(cv::CAP_PROP_POS_FRAMES, index);
        if (!capture.read(frame) || frame.empty()) continue;
        measurements.add(frame);
      }
    }
    return measurements.consensus(reporter);
  } catch (const std::exception& e) {
    log_letterbox_error(reporter, e);
    return {};
  }
}

CropInfo detect_letterbox_from_gif_webp(const std::filesystem::path& path, Reporter& reporter, int sample_frames,
                                        int black_threshold) {
  try {
    const auto reader = open_animated_image(path);
    Measurements measurements(black_threshold);
    for (int index : _letterbox_sample_indices(reader->frame_count(), sample_frames)) {
      cv::Mat bgr;
      try {
        bgr = _pil_image_to_rgb_on_background(reader->seek(index));
      } catch (const std::exception& e) {
        reporter.log_message("log.frame_processing_error", "警告: フレーム{index}の処理エラー - {error}",
                             {{"index", index}, {"error", e.what()}});
        continue;
      }
      measurements.add(bgr);
    }
    return measurements.consensus(reporter);
  } catch (const std::exception& e) {
    log_letterbox_error(reporter, e);
    return {};
  }
}

CropInfo detect_letterbox_from_images(const std::vector<std::filesystem::path>& image_paths, Reporter& reporter,
                                      int sample_frames, int black_threshold) {
  try {
    Measurements measurements(black_threshold);
    for (int index : _letterbox_sample_indices(static_cast<int>(image_paths.size()), sample_frames)) {
      const auto& path = image_paths[static_cast<std::size_t>(index)];
      cv::Mat bgr;
      try {
        bgr = _pil_image_to_rgb_on_background(read_image_file(path));
      } catch (const std::exception& e) {
        reporter.log_message("log.image_sequence_load_error", "警告: 画像シーケンス読み込みエラー {name} - {error}",
                             {{"name", path.filename().string()}, {"error", e.what()}});
        continue;
      }
      measurements.add(bgr);
    }
    return measurements.consensus(reporter);
  } catch (const std::exception& e) {
    log_letterbox_error(reporter, e);
    return {};
  }
}

}  // namespace vistrel
