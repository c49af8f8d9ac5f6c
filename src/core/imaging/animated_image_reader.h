// Reading animated GIF and WebP files frame by frame, each frame composited
// onto the full canvas as 8-bit BGRA.
//
// Only one canvas is held: frames are produced in order, and going back means
// decoding again from the first frame. Opening a file reads only its frame
// table (sizes, positions, durations), never the pixels, so frame counts and
// durations cost nothing to ask.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/imaging/image_read_error.h"

namespace vistrel {

// Hostile files can declare huge canvases or millions of frames in a few
// bytes; anything over these limits is refused with an ImageReadError.
inline constexpr std::int64_t MAX_ANIMATION_CANVAS_PIXELS = 8192LL * 8192LL;
// Also the limit on one GIF frame rectangle, which may be larger than the canvas.
inline constexpr std::int64_t MAX_ANIMATION_FRAME_PIXELS = MAX_ANIMATION_CANVAS_PIXELS;
inline constexpr int MAX_ANIMATION_FRAMES = 100000;

enum class AnimatedImageFormat { gif, webp };

class AnimatedImageReader {
 public:
  virtual ~AnimatedImageReader() = default;
  AnimatedImageReader(const AnimatedImageReader&) = delete;
  AnimatedImageReader& operator=(const AnimatedImageReader&) = delete;

  AnimatedImageFormat format() const { return format_; }
  cv::Size canvas_size() const { return canvas_size_; }
  int frame_count() const { return static_cast<int>(durations_ms_.size()); }
  bool is_animated() const { return frame_count() > 1; }
  // Display time of a frame as the file gives it (0 is kept as 0); none when
  // the file gives none for that frame. Throws std::out_of_range for a bad index.
  std::optional<int> frame_duration_ms(int index) const { return durations_ms_.at(static_cast<std::size_t>(index)); }

  // Makes frame `index` the current one and returns it: CV_8UC4 BGRA of the
  // canvas size, valid until the next seek (clone it to keep it). A frame
  // that cannot be decoded throws ImageReadError, and so does every later
  // frame, since they are composited on top of it; earlier ones stay
  // readable. Throws std::out_of_range for an index outside the frames.
  const cv::Mat& seek(int index);
  // The current frame's index, or -1 before the first seek.
  int tell() const { return current_; }

 protected:
  AnimatedImageReader(AnimatedImageFormat format, cv::Size canvas_size, std::vector<std::optional<int>> durations_ms);
  // Back to the state before frame 0: a fully transparent canvas.
  virtual void rewind() = 0;
  // Composites frame current_ + 1 onto canvas_.
  virtual void decode_next(int index) = 0;

  cv::Mat canvas_;

 private:
  AnimatedImageFormat format_;
  cv::Size canvas_size_;
  std::vector<std::optional<int>> durations_ms_;
  int current_ = -1;
  std::optional<int> first_bad_frame_;
  std::string bad_frame_error_;
};

// Opens a GIF or WebP file, told apart by its content rather than its name.
// Throws ImageReadError when the file cannot be read or is not usable.
std::unique_ptr<AnimatedImageReader> open_animated_image(const std::filesystem::path& path);
// The same over bytes in memory (the reader keeps its own copy).
std::unique_ptr<AnimatedImageReader> open_animated_image(std::vector<std::uint8_t> bytes);

// Checks a canvas or frame rectangle against a pixel limit; `what` names it in the error.
void check_pixel_limit(const char* what, std::int64_t width, std::int64_t height, std::int64_t limit);

}  // namespace vistrel
