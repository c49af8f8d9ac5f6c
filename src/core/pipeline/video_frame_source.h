// A video as a frame source: read in order with OpenCV's FFmpeg backend,
// frames that are not due only grabbed (decoded but never colour-converted),
// a run of failed reads tolerated, and the final frame found by seeking back.
// Given a range, it seeks to the keyframe before the start and decodes
// forward to the first frame whose presentation time is at or after it
// (seeking_video_reader.h), and reading ends at the first frame at or past
// the end.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <opencv2/videoio.hpp>

#include "core/analysis/frame_sampler.h"
#include "core/pipeline/frame_source.h"
#include "core/imaging/seeking_video_reader.h"

namespace vistrel {

inline constexpr int MAX_FRAMES_READ = 1'000'000;
inline constexpr int FINAL_FRAME_POSITIONS = 30;
inline constexpr int PROGRESS_EVERY_FRAMES = 10;
inline constexpr int PROGRESS_LOG_EVERY_FRAMES = 1000;

class VideoFrameSource : public FrameSource, public FrameSampler {
 public:
  VideoFrameSource(Reporter& reporter, std::filesystem::path path, std::optional<InputRange> range = std::nullopt);

  bool open() override;
  long long frame_count() const override { return range_ ? range_->frame_count : frame_count_; }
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
  std::optional<RangeUsed> range_used() const override;

  // Sampling opens the video quietly: a file that does not open has no frames to sample.
  int sample_count() override;
  std::optional<cv::Mat> sample(int index) override;

 private:
  // The range as frame indices, from the reported rate and count; exact for
  // a constant rate, an estimate otherwise. Which frames are inside is
  // always decided by their presentation times.
  struct Range {
    InputRange asked;
    long long first_index = 0;  // the first frame at or after the start
    long long frame_count = 0;  // frames from there to the end
    bool sought = false;
    bool ended = false;         // reading met a frame at or past the end
    std::optional<double> previous_seconds;  // the time of the frame grabbed before, since the last seek
    std::optional<double> first_read_seconds;
    std::optional<double> last_read_seconds;
  };
  void place_range();
  // Leaves the capture on a frame that stands before `seconds`, having
  // sought near `index` (its estimated frame) and backed off while the seek
  // landed at or past it; false when that took it back to the beginning,
  // with nothing grabbed.
  bool seek_before(double seconds, long long index);
  // The presentation time of the frame just grabbed, in seconds.
  double next_frame_seconds();
  std::optional<cv::Mat> last_frame_before_end();

  std::filesystem::path path_;
  std::optional<InputRange> asked_range_;
  cv::VideoCapture capture_;  // released with the source, whatever happened
  // Reads a range with a start from the keyframe before it; OpenCV reads the rest.
  std::unique_ptr<SeekingVideoReader> seeker_;
  double fps_ = 0;
  long long frame_count_ = 0;
  std::optional<Range> range_;
};

}  // namespace vistrel
