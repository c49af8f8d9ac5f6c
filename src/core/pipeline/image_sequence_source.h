// The image files of an image sequence as a frame source: every image in the
// order given (or those of its range), as BGRA, all of the first readable
// image's size. An image of another size refuses the whole sequence; one that
// does not load is skipped.
#pragma once

#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "core/pipeline/indexed_frame_source.h"

namespace vistrel {

class ImageSequenceSource : public IndexedFrameSource {
 public:
  // `images` in the order they become frames (natural order); a range counts
  // them from the first, image n standing at n - 1.
  ImageSequenceSource(Reporter& reporter, std::vector<std::filesystem::path> images,
                      std::optional<InputRange> range = std::nullopt);

  // False, having said so, when no image lies in the range.
  bool open() override;
  std::optional<double> fps() const override { return std::nullopt; }
  CropInfo detect_letterbox_bars() override;

  void announce_limit(const FrameLimitDecision& decision) override;
  void report_encoding_failure(const FrameEncodingFailure& failure) override;
  bool report_extraction_error(const std::exception& /*error*/) override { return false; }
  std::optional<RangeUsed> range_used() const override;
  std::optional<int> images_skipped() const override { return images_skipped_; }

 private:
  long long input_frame_count() const override { return static_cast<long long>(images_.size()); }
  double position_of(long long index) const override { return static_cast<double>(index); }
  cv::Mat load(long long index) override;
  void report_unreadable(long long index, const std::exception& error) override;
  FrameRead accept(long long index, cv::Mat loaded, cv::Mat& frame) override;
  std::string file_name(long long index) const;
  void report_load_error(long long index, const std::string& error);

  std::vector<std::filesystem::path> images_;
  std::optional<cv::Size> expected_size_;
  int images_skipped_ = 0;
};

}  // namespace vistrel
