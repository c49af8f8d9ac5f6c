// A video as a frame source: read in order with OpenCV's FFmpeg backend,
// frames that are not due only grabbed (decoded but never colour-converted),
// a run of failed reads tolerated, and the final frame found by seeking back.
#pragma once

#include <filesystem>
#include <string>

#include <opencv2/videoio.hpp>

#include "core/analysis/frame_sampler.h"
#include "core/pipeline/frame_source.h"

namespace vistrel {

inline constexpr int MAX_FRAMES_READ = 1'000'000;
inline constexpr int FINAL_FRAME_POSITIONS = 30;
inline constexpr int PROGRESS_EVERY_FRAMES = 10;
inline constexpr int PROGRESS_LOG_EVERY_FRAMES = 1000;

class VideoFrameSource : public FrameSource, public FrameSampler {
 public:
  VideoFrameSource(Reporter& reporter, std::filesystem::path path);

  bool open() override;
  long long frame_count() const override { return frame_count_; }
  std::optional<double> fps() const override { return fps_; }
  long long reading_end() const override;
  CropInfo detect_letterbox_bars() override;

  void announce_sampling(const SamplingPlan& plan) override;
  void announce_reading_end(long long frames_read) override;
  FrameRead reach(long long position) override;
  FrameRead read(long long position, cv::Mat& frame) override;
  void report_progress(long long position) override;
  void report_encoding_failure(const FrameEncodingFailure& failure) override;

  void announce_final_frame() override;
  std::optional<cv::Mat> last_frame() override;
  void report_final_frame_not_saved() override;
  bool report_extraction_error(const std::exception& error) override;

  // Sampling opens the video quietly: a file that does not open has no frames to sample.
  int sample_count() override;
  std::optional<cv::Mat> sample(int index) override;

 private:
  std::filesystem::path path_;
  cv::VideoCapture capture_;  // released with the source, whatever happened
  double fps_ = 0;
  long long frame_count_ = 0;
};

}  // namespace vistrel
