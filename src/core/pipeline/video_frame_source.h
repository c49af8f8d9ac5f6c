// A video as a frame source: every frame of the stream read in presentation
// order to the stream's end (seeking_video_reader.h), frames that are not
// due only decoded (never colour-converted), and the final frame found from
// a keyframe near the end. The container's frame count and length are only
// estimates, for progress and the summary line: a variable frame rate, a
// stream written to a pipe without a length, or timestamps that start far
// from zero make them wrong, and reading never stops on them.
// Given a range, it seeks to the keyframe before the start and decodes
// forward to the first frame whose presentation time is at or after it, on
// the stream's own clock, and reading ends at the first frame at or past the end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/analysis/frame_sampler.h"
#include "core/imaging/seeking_video_reader.h"
#include "core/pipeline/frame_source.h"

namespace vistrel {

inline constexpr int MAX_FRAMES_READ = 1'000'000;
inline constexpr int PROGRESS_EVERY_FRAMES = 10;
inline constexpr int PROGRESS_LOG_EVERY_FRAMES = 1000;

class VideoFrameSource : public FrameSource, public FrameSampler {
 public:
  VideoFrameSource(Reporter& reporter, std::filesystem::path path, std::optional<InputRange> range = std::nullopt);

  bool open() override;
  long long frame_count() const override { return estimated_count_; }
  long long exact_frame_count() override;
  std::optional<double> fps() const override { return fps_; }
  long long reading_end() const override { return MAX_FRAMES_READ; }
  bool range_holds_no_frame() const override { return range_holds_no_frame_; }
  CropInfo detect_letterbox_bars() override;

  void announce_sampling(const SamplingPlan& plan) override;
  void announce_reading_end(long long frames_read, bool reached_end) override;
  FrameRead reach(long long position) override;
  std::optional<double> reached_seconds() const override { return at_; }
  std::optional<FramesSpanned> frames_spanned() const override;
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
  // Opens the reader and takes the container's estimates; false when no video stream decodes.
  bool open_reader();
  // Seeks to the range's start and looks at its first frame; false when the range holds none.
  bool find_range_start();
  // The input's length: the container's, else found by reading its packets.
  double input_length();
  std::optional<cv::Mat> last_frame_before(double end);
  void note_read(double seconds, double duration);

  std::filesystem::path path_;
  std::optional<InputRange> range_;
  SeekingVideoReader reader_;
  bool reader_open_ = false;
  std::optional<double> fps_;
  long long estimated_count_ = 0;  // of the range, when there is one
  std::optional<long long> exact_count_;
  std::optional<double> scanned_length_;
  bool range_holds_no_frame_ = false;
  bool first_frame_waiting_ = false;  // the range's first frame was grabbed by open()
  std::optional<double> at_;          // the time of the frame just reached
  // The frames read: the first one's time, where the last one stops being shown.
  std::optional<double> first_read_seconds_;
  std::optional<double> last_read_seconds_;
  double read_end_seconds_ = 0;
  bool reached_end_ = false;
  std::optional<double> stream_end_seconds_;  // known once reading met the end of the stream
  std::optional<int> last_sampled_;
  double progress_maximum_ = 0;
};

}  // namespace vistrel
