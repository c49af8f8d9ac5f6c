// An animated GIF or WebP as a frame source, read with our animation reader:
// its average frame rate from the frame durations, frames composited on the
// canvas as BGRA, alpha kept or flattened as the output format asks.
#pragma once

#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "core/imaging/animated_image_reader.h"
#include "core/pipeline/indexed_frame_source.h"

namespace vistrel {

// The average rate of `frames`: frames without a usable duration count as
// 1000 / default_fps ms; the rate must come out between 1 and 120 fps, else
// the default is used (with a message).
double calculate_gif_webp_fps(const AnimatedImageReader& animation, FrameSpan frames, Reporter& reporter,
                              double default_fps = DEFAULT_ANIMATION_INPUT_FPS);

class AnimatedImageSource : public IndexedFrameSource {
 public:
  // With a range, the frames whose start lies inside it, and their own average rate.
  AnimatedImageSource(Reporter& reporter, std::filesystem::path path, std::optional<InputRange> range = std::nullopt);

  // Throws ImageReadError when the file cannot be read.
  bool open() override;
  std::optional<double> fps() const override { return fps_; }
  CropInfo detect_letterbox_bars() override;

  void announce_sampling(const SamplingPlan& plan) override;
  cv::Mat output_frame(const cv::Mat& cropped, bool keep_alpha) const override;
  void report_encoding_failure(const FrameEncodingFailure& failure) override;

  void announce_final_frame() override;
  std::optional<cv::Mat> last_frame() override;
  void report_final_frame_not_saved() override;
  bool report_final_frame_error(const std::exception& error) override;
  bool report_extraction_error(const std::exception& error) override;

  // Sampling may come before open(): the file is opened on first use.
  int sample_count() override;

 private:
  // A still image counts as one frame.
  long long input_frame_count() const override { return frame_count_; }
  double position_of(long long index) const override;
  cv::Mat load(long long index) override;
  void report_unreadable(long long index, const std::exception& error) override;
  // Opened on first use, by extraction or by sampling.
  AnimatedImageReader& reader();

  std::filesystem::path path_;
  std::unique_ptr<AnimatedImageReader> reader_;
  long long frame_count_ = 0;
  std::vector<double> frame_starts_;  // seconds; known when there is a range
  double fps_ = DEFAULT_ANIMATION_INPUT_FPS;
};

}  // namespace vistrel
