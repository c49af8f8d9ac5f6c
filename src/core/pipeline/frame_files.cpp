#include "core/pipeline/frame_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/encoding/still_encoding.h"
#include "core/pipeline/run_context.h"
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

void write_file_bytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw fs::filesystem_error("cannot create file", path, std::error_code(errno, std::generic_category()));
  const std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
  int error = written == bytes.size() ? 0 : (errno ? errno : EIO);
  if (std::fclose(file) != 0 && error == 0) error = errno ? errno : EIO;
  if (error != 0) {
    std::error_code ignored;
    fs::remove(path, ignored);
    throw fs::filesystem_error("cannot write file", path, std::error_code(error, std::generic_category()));
  }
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
