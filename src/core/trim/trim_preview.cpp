#include "core/trim/trim_preview.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "core/imaging/alpha.h"
#include "core/imaging/animated_image_reader.h"
#include "core/imaging/decoder_log.h"
#include "core/imaging/image_file.h"
#include "core/imaging/seeking_video_reader.h"
#include "core/inputs/file_types.h"
#include "core/platform/paths.h"
#include "core/records/input_range.h"
#include "core/trim/frame_positions.h"

namespace vistrel {
namespace {

constexpr double TOLERANCE = InputRange::POSITION_TOLERANCE;
// A video's reported length may run past its last frame that decodes: the
// last frame is looked for this many frames back at most.
constexpr int END_STEPS_BACK = 30;

// Index of the frame among `positions` that `position` shows: the first at or
// after it, or the last one.
std::size_t index_at(const std::vector<double>& positions, double position) {
  const FrameSpan after = frames_inside(positions, InputRange{position, std::nullopt});
  return static_cast<std::size_t>(std::min<long long>(after.first, static_cast<long long>(positions.size()) - 1));
}

// The last frame before `position`, or the first one.
std::size_t index_before(const std::vector<double>& positions, double position) {
  const FrameSpan before = frames_inside(positions, InputRange{std::nullopt, position});
  return static_cast<std::size_t>(std::max<long long>(before.count - 1, 0));
}

}  // namespace

class TrimFrameSource {
 public:
  virtual ~TrimFrameSource() = default;
  virtual TrimFrame frame_at(double position) = 0;
  virtual std::optional<TrimFrame> next_frame() = 0;
  virtual TrimFrame frame_before(double position) = 0;
};

namespace {

// Frames standing at known places, read by index: an animation's frames or a sequence's images.
class IndexedFrames : public TrimFrameSource {
 public:
  explicit IndexedFrames(std::vector<double> positions) : positions_(std::move(positions)) {}

  TrimFrame frame_at(double position) override { return read(index_at(positions_, position)); }
  std::optional<TrimFrame> next_frame() override {
    if (current_ + 1 >= positions_.size()) return std::nullopt;
    return read(current_ + 1);
  }
  TrimFrame frame_before(double position) override { return read(index_before(positions_, position)); }

 protected:
  virtual cv::Mat load(std::size_t index) = 0;

 private:
  TrimFrame read(std::size_t index) {
    current_ = index;
    return {load(index), positions_[index]};
  }

  std::vector<double> positions_;
  std::size_t current_ = 0;
};

class AnimationFrames : public IndexedFrames {
 public:
  AnimationFrames(std::unique_ptr<AnimatedImageReader> reader, std::vector<double> positions)
      : IndexedFrames(std::move(positions)), reader_(std::move(reader)) {}

 private:
  cv::Mat load(std::size_t index) override { return reader_->seek(static_cast<int>(index)).clone(); }
  std::unique_ptr<AnimatedImageReader> reader_;
};

class SequenceImages : public IndexedFrames {
 public:
  SequenceImages(std::vector<std::string> paths, std::vector<double> positions)
      : IndexedFrames(std::move(positions)), paths_(std::move(paths)) {}

 private:
  cv::Mat load(std::size_t index) override { return to_bgra(read_image_file(path_from_text(paths_[index]))); }
  std::vector<std::string> paths_;
};

class VideoFrames : public TrimFrameSource {
 public:
  // Opened by the caller, which took its rate and length from it.
  VideoFrames(std::unique_ptr<SeekingVideoReader> reader, double fps, double length)
      : reader_(std::move(reader)), fps_(fps), length_(length) {}

  TrimFrame frame_at(double position) override {
    if (auto frame = first_from(position)) return *frame;
    // Past the last frame that decodes: the last one.
    for (int back = 1; back <= END_STEPS_BACK; ++back) {
      if (!reader_->seek_to(std::max(0.0, length_ - back / fps_), TOLERANCE)) continue;
      std::optional<TrimFrame> last;
      while (auto frame = read_next()) last = std::move(frame);
      if (last) return *last;
    }
    throw std::runtime_error("no frame decodes");
  }

  std::optional<TrimFrame> next_frame() override { return read_next(); }

  TrimFrame frame_before(double position) override {
    // One frame of the reported rate back; a rate that varies may need more.
    for (int back = 1; back <= END_STEPS_BACK; ++back) {
      const double target = position - back / fps_;
      if (target <= 0) break;
      if (auto frame = first_from(target); frame && frame->position < position - TOLERANCE) return *frame;
    }
    return frame_at(0);
  }

 private:
  std::optional<TrimFrame> first_from(double position) {
    if (!reader_->seek_to(std::max(0.0, position), TOLERANCE)) return std::nullopt;
    return read_next();
  }

  std::optional<TrimFrame> read_next() {
    cv::Mat frame;
    if (!reader_->grab() || !reader_->retrieve(frame)) return std::nullopt;
    return TrimFrame{to_bgra(frame), reader_->frame_seconds()};
  }

  std::unique_ptr<SeekingVideoReader> reader_;
  double fps_;
  double length_;
};

}  // namespace

TrimPreviewReader::TrimPreviewReader(const ManualCropItem& item, const Translator& translator) {
  try {
    if (item.kind == InputMode::images) {
      if (item.paths.empty()) throw CropPreviewError("");
      axis_.images = true;
      axis_.length = static_cast<double>(item.paths.size());
      for (std::size_t i = 0; i < item.paths.size(); ++i) axis_.positions.push_back(static_cast<double>(i));
      source_ = std::make_unique<SequenceImages>(item.paths, axis_.positions);
      return;
    }
    const std::string path = item.paths.empty() ? std::string() : item.paths.front();
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path_from_text(path), ec)) throw CropPreviewError(path);
    if (is_gif_or_webp(path)) {
      auto reader = open_animated_image(path_from_text(path));
      // A still counts as one frame, as the extraction reads it.
      const int count = reader->is_animated() ? reader->frame_count() : 1;
      std::vector<std::optional<int>> durations;
      for (int i = 0; i < count; ++i) durations.push_back(reader->frame_duration_ms(i));
      AnimationTimeLine line = animation_time_line(durations);
      axis_.length = line.length_seconds;
      axis_.positions = line.starts;
      source_ = std::make_unique<AnimationFrames>(std::move(reader), std::move(line.starts));
      return;
    }
    // The stream's rate and length as the extraction takes them: the
    // container's length, else the end its packets reach (a stream written
    // to a pipe states none), on the stream's own clock.
    auto reader = std::make_unique<SeekingVideoReader>();
    std::optional<double> length;
    if (reader->open(path_from_text(path))) {
      length = reader->facts().length_seconds;
      if (!length)
        if (const auto scan = SeekingVideoReader::scan(path_from_text(path))) length = scan->end_seconds;
    }
    const std::optional<double> fps = reader->facts().fps;
    if (!fps || !length || !(*length > 0)) {
      std::string message =
          translator.tr("log.error_video_open_failed", "動画ファイルを開けませんでした - {path}", {{"path", path}});
      if (const auto reason = video_open_reason(path_from_text(path), translator))
        message += "\n" + translator.tr("log.video_open_reason", "理由: {reason}", {{"reason", *reason}});
      throw CropPreviewError(message);
    }
    axis_.fps = fps;
    axis_.length = *length;
    source_ = std::make_unique<VideoFrames>(std::move(reader), *fps, *length);
  } catch (const CropPreviewError&) {
    throw;
  } catch (const std::exception& error) {
    throw CropPreviewError(error.what());
  }
}

TrimPreviewReader::~TrimPreviewReader() = default;

TrimFrame TrimPreviewReader::frame_at(double position) {
  try {
    return source_->frame_at(position);
  } catch (const std::exception& error) {
    throw CropPreviewError(error.what());
  }
}

std::optional<TrimFrame> TrimPreviewReader::next_frame() {
  try {
    return source_->next_frame();
  } catch (const std::exception& error) {
    throw CropPreviewError(error.what());
  }
}

TrimFrame TrimPreviewReader::frame_before(double position) {
  try {
    return source_->frame_before(position);
  } catch (const std::exception& error) {
    throw CropPreviewError(error.what());
  }
}

}  // namespace vistrel
