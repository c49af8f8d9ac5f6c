// Naming, cropping and writing the numbered frame files of one input.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "core/records/crop_info.h"
#include "core/platform/thread_pool.h"

namespace vistrel {

class Reporter;
struct RunContext;

// A frame number as file names write it: at least six digits, zero-padded.
std::string frame_number_text(std::size_t n);

// "frame_" or "<base>_" followed by at least six digits, or the "_final" name.
struct FrameNaming {
  std::filesystem::path folder;
  std::string base_name;      // used when use_video_name is on
  bool use_video_name = false;
  std::string extension;      // "jpg", "png"

  std::string numbered_name(std::size_t n) const;
  std::string final_name() const;
};

// Encodes frames on worker threads and writes them in the order they were
// handed in, numbering only the files actually written, so names have no gaps.
// At most `max_in_flight` frames wait in memory.
class OrderedFrameWriter {
 public:
  OrderedFrameWriter(RunContext& context, FrameNaming naming, bool is_animation_output, ThreadPool& pool,
                     std::size_t max_in_flight);
  ~OrderedFrameWriter();

  void submit(cv::Mat frame);
  // Waits for every frame handed in and writes it.
  void finish();

  const std::vector<std::string>& written_paths() const { return written_; }
  // True when a file could not be written (disk full, permissions): the input
  // did not get all its frames.
  bool had_write_error() const { return had_write_error_; }

 private:
  using Encoded = std::pair<bool, std::vector<unsigned char>>;
  void write_next();

  RunContext& context_;
  FrameNaming naming_;
  bool is_animation_output_;
  ThreadPool& pool_;
  std::size_t max_in_flight_;
  std::deque<std::future<Encoded>> pending_;
  std::vector<std::string> written_;
  bool had_write_error_ = false;
};

}  // namespace vistrel
