// The image files of an image sequence as a frame source: every image in the
// order given, as BGRA, all of the first readable image's size. An image of
// another size refuses the whole sequence; one that does not load is skipped.
#pragma once

#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "core/pipeline/indexed_frame_source.h"

namespace vistrel {

class ImageSequenceSource : public IndexedFrameSource {
 public:
  // `images` in the order they become frames (natural order).
  ImageSequenceSource(Reporter& reporter, std::vector<std::filesystem::path> images);

  bool open() override { return true; }
  long long frame_count() const override { return static_cast<long long>(images_.size()); }
  std::optional<double> fps() const override { return std::nullopt; }
  CropInfo detect_letterbox_bars() override;

  void announce_limit(const FrameLimitDecision& decision) override;
  void report_encoding_failure(const FrameEncodingFailure& failure) override;
  bool report_extraction_error(const std::exception& /*error*/) override { return false; }

  int sample_count() override { return static_cast<int>(images_.size()); }

 private:
  cv::Mat load(long long index) override;
  void report_unreadable(long long index, const std::exception& error) override;
  FrameRead accept(long long index, cv::Mat loaded, cv::Mat& frame) override;
  std::string file_name(long long index) const;
  void report_load_error(long long index, const std::string& error);

  std::vector<std::filesystem::path> images_;
  std::optional<cv::Size> expected_size_;
};

}  // namespace vistrel
