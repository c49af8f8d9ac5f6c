/*
 * Encodes frames on pool threads while the thread that calls submit() and finish() does the
 * writing. Each submit() queues a future, and write_next() takes the oldest one, waits for it,
 * then numbers and writes its file. The lists of written files are therefore touched by the
 * calling thread alone and need no lock. Call finish() before reading the results, because
 * destruction waits for the encoders but writes nothing.
 */
#include "core/pipeline/frame_files.h"

#include <algorithm>
#include <tuple>

#include "core/dispatch/reporter.h"
#include "core/encoding/still_encoding.h"
#include "core/imaging/gif_frame_changes.h"
#include "core/pipeline/run_context.h"
#include "core/platform/file_bytes.h"
#include "core/platform/paths.h"

namespace fs = std::filesystem;

namespace vistrel {
std::string frame_number_text(std::size_t n) {
  std::string digits = std::to_string(n);
  // 42 gives "000042"; 1234567 already has seven digits and stays whole.
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return digits;
}

std::string FrameNaming::numbered_name(std::size_t n) const {
  return stem + "_" + frame_number_text(n) + "." + extension;
}

std::string FrameNaming::final_name() const { return stem + "_final." + extension; }

void delete_frame_files(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    // With an error_code, remove reports failure without throwing, so one stubborn file does not
    // keep the rest from being deleted.
    std::error_code ignored;
    fs::remove(path_from_text(path), ignored);
  }
}

OrderedFrameWriter::OrderedFrameWriter(RunContext& context, FrameNaming naming, bool is_animation_output,
                                       ThreadPool& pool, std::size_t max_in_flight,
                                       FrameEncodingFailureReport report_failure)
    : context_(context),
      naming_(std::move(naming)),
      is_animation_output_(is_animation_output),
      pool_(pool),
      max_in_flight_(std::max<std::size_t>(1, max_in_flight)),
      report_failure_(std::move(report_failure)) {}

OrderedFrameWriter::~OrderedFrameWriter() {
  // Frames still encoding refer to this writer's settings; let them finish.
  for (auto& pending : pending_)
    if (pending.encoded.valid()) pending.encoded.wait();
}

// Blocks while the queue is full, writing the oldest frames to make room. A cv::Mat shares its
// pixels when copied, so the caller must not draw into this one afterwards.
void OrderedFrameWriter::submit(cv::Mat frame, long long source_index) {
  while (pending_.size() >= max_in_flight_) write_next();
  const std::string codec = "." + naming_.extension;
  const ProcessingSettings& settings = context_.settings;
  const bool animation = is_animation_output_;
  pending_.push_back({pool_.submit([codec, frame = std::move(frame), &settings, animation] {
                        Encoded encoded;
                        std::tie(encoded.ok, encoded.bytes) = imencode_with_settings(codec, frame, settings, animation);
                        // The driver recognises these files later by their bytes
                        // instead of decoding every one of them again.
                        if (animation && encoded.ok) {
                          encoded.written = {.size_bytes = encoded.bytes.size(),
                                             .digest = digest_of_frame_bytes(encoded.bytes),
                                             .width = frame.cols,
                                             .height = frame.rows};
                          encoded.thumbnail = change_thumbnail(frame);
                        }
                        return encoded;
                      }),
                      source_index});
}

void OrderedFrameWriter::finish() {
  while (!pending_.empty()) write_next();
}

void OrderedFrameWriter::write_next() {
  Pending next = std::move(pending_.front());
  pending_.pop_front();
  // The number is the count of files written so far: if the frame due to be 000005 fails to
  // encode, the next one takes 000005.
  const std::string name = naming_.numbered_name(written_.size());
  Encoded encoded;
  try {
    // get() rethrows here whatever the encoder threw on its worker thread.
    encoded = next.encoded.get();
  } catch (const std::exception& e) {
    if (!write_failed_) report_failure_({name, next.source_index, &e});
    return;
  }
  // After a failed write the queue is still emptied, so finish() ends, but nothing more reaches
  // the disk.
  if (write_failed_) return;
  if (!encoded.ok) {
    report_failure_({name, next.source_index, nullptr});
    return;
  }
  const fs::path path = naming_.folder / path_from_text(name);
  try {
    write_file_bytes(path, encoded.bytes);
    // Listed only once the write has succeeded, which keeps both the paths and the numbering true
    // to the files.
    written_.push_back(path_text(path));
    if (is_animation_output_) {
      // Compared with the last frame written, not the last submitted; the first has no predecessor
      // and keeps its default share.
      if (!previous_thumbnail_.empty()) encoded.written.changed_share = changed_share(previous_thumbnail_, encoded.thumbnail);
      previous_thumbnail_ = encoded.thumbnail;
      written_frames_[written_.back()] = encoded.written;
    }
  } catch (const std::exception& e) {
    log_write_error(context_.reporter, name, e);
    write_failed_ = true;
  }
}

}  // namespace vistrel
