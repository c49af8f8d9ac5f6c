#include "core/pipeline/frame_files.h"

#include <algorithm>

#include "core/encoding/still_encoding.h"
#include "core/pipeline/run_context.h"
#include "core/platform/file_writing.h"
#include "core/platform/paths.h"

namespace fs = std::filesystem;

namespace vistrel {
std::string frame_number_text(std::size_t n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return digits;
}

std::string FrameNaming::numbered_name(std::size_t n) const {
  return (use_video_name ? base_name + "_" : std::string("frame_")) + frame_number_text(n) + "." + extension;
}

std::string FrameNaming::final_name() const {
  return (use_video_name ? base_name + "_final." : std::string("frame_final.")) + extension;
}

OrderedFrameWriter::OrderedFrameWriter(RunContext& context, FrameNaming naming, bool is_animation_output,
                                       ThreadPool& pool, std::size_t max_in_flight)
    : context_(context),
      naming_(std::move(naming)),
      is_animation_output_(is_animation_output),
      pool_(pool),
      max_in_flight_(std::max<std::size_t>(1, max_in_flight)) {}

OrderedFrameWriter::~OrderedFrameWriter() {
  // Frames still encoding refer to this writer's settings; let them finish.
  for (auto& future : pending_)
    if (future.valid()) future.wait();
}

void OrderedFrameWriter::submit(cv::Mat frame) {
  while (pending_.size() >= max_in_flight_) write_next();
  const std::string codec = "." + naming_.extension;
  const ProcessingSettings& settings = context_.settings;
  const bool animation = is_animation_output_;
  pending_.push_back(pool_.submit([codec, frame = std::move(frame), &settings, animation] {
    return imencode_with_settings(codec, frame, settings, animation);
  }));
}

void OrderedFrameWriter::finish() {
  while (!pending_.empty()) write_next();
}

void OrderedFrameWriter::write_next() {
  std::future<Encoded> next = std::move(pending_.front());
  pending_.pop_front();
  const std::string name = naming_.numbered_name(written_.size());
  Reporter& reporter = context_.reporter;
  Encoded encoded;
  try {
    encoded = next.get();
  } catch (const std::exception&) {
    encoded.first = false;
  }
  if (!encoded.first) {
    reporter.log_message("log.frame_encode_failed", "警告: フレームのエンコードに失敗 {name}", {{"name", name}});
    return;
  }
  const fs::path path = naming_.folder / path_from_text(name);
  try {
    write_file_bytes(path, encoded.second);
    written_.push_back(path_text(path));
  } catch (const fs::filesystem_error& e) {
    had_write_error_ = true;
    reporter.log_message("log.image_save_error", "警告: 画像保存エラー {name} - {error}",
                         {{"name", name}, {"error", e.code().message()}});
  } catch (const std::exception& e) {
    had_write_error_ = true;
    reporter.log_message("log.image_save_unexpected_error", "警告: 予期しない保存エラー {name} - {error}",
                         {{"name", name}, {"error", e.what()}});
  }
}

}  // namespace vistrel
