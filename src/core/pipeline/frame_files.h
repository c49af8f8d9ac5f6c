// Naming and writing the numbered frame files of one input, in order, with
// the encoding on worker threads.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "core/platform/thread_pool.h"
#include "core/records/written_frame.h"

namespace vistrel {

class Reporter;
struct RunContext;

// A frame number as file names write it: at least six digits, zero-padded.
std::string frame_number_text(std::size_t n);

// "<stem>_" followed by at least six digits, or "<stem>_final"; the stem is
// "frame", the input's base name, or the image sequence's own.
struct FrameNaming {
  std::filesystem::path folder;
  std::string stem;
  std::string extension;  // "jpg", "png"

  std::string numbered_name(std::size_t n) const;
  std::string final_name() const;
};

// Removes the files, ignoring any that are already gone.
void delete_frame_files(const std::vector<std::string>& paths);

// Why a frame handed to the writer could not be encoded.
struct FrameEncodingFailure {
  std::string name;                       // the file name it would have had
  long long source_index = 0;             // where the frame stood in its input
  const std::exception* error = nullptr;  // what the encoder threw; none when it refused
};
// Logs an encoding failure in the input's own words; the frame is skipped.
using FrameEncodingFailureReport = std::function<void(const FrameEncodingFailure&)>;

// Encodes frames on worker threads and writes them in the order they were
// handed in, numbering only the files actually written, so names have no gaps.
// At most `max_in_flight` frames wait in memory. The first file that cannot
// be written (a full disk, lost permissions) is logged and ends the writing:
// later frames are dropped, and the caller stops reading on write_failed().
class OrderedFrameWriter {
 public:
  OrderedFrameWriter(RunContext& context, FrameNaming naming, bool is_animation_output, ThreadPool& pool,
                     std::size_t max_in_flight, FrameEncodingFailureReport report_failure);
  ~OrderedFrameWriter();

  // `source_index` tells the failure report which frame of the input it was.
  void submit(cv::Mat frame, long long source_index);
  // Waits for every frame handed in and writes it.
  void finish();

  const std::vector<std::string>& written_paths() const { return written_; }
  // For animation output, what each written file holds.
  const WrittenFrames& written_frames() const { return written_frames_; }
  // True once a file could not be written: the input did not get all its
  // frames and must end as failed.
  bool write_failed() const { return write_failed_; }

 private:
  struct Encoded {
    bool ok = false;
    std::vector<unsigned char> bytes;
    WrittenFrame written;  // animation output only
    cv::Mat thumbnail;     // animation output only: to tell how much changed
  };
  struct Pending {
    std::future<Encoded> encoded;
    long long source_index;
  };
  void write_next();

  RunContext& context_;
  FrameNaming naming_;
  bool is_animation_output_;
  ThreadPool& pool_;
  std::size_t max_in_flight_;
  FrameEncodingFailureReport report_failure_;
  std::deque<Pending> pending_;
  std::vector<std::string> written_;
  WrittenFrames written_frames_;
  cv::Mat previous_thumbnail_;  // of the frame written last
  bool write_failed_ = false;
};

}  // namespace vistrel
