// Frame stepping shared by the GIF and WebP readers, and choosing the reader by content.
#include "core/imaging/animated_image_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/imaging/byte_source.h"
#include "core/imaging/gif_reader.h"
#include "core/imaging/webp_reader.h"

namespace vistrel {

// The number of durations is also the frame count, so a reader passes one entry per frame, with an
// empty optional where the file gives no time.
AnimatedImageReader::AnimatedImageReader(AnimatedImageFormat format, cv::Size canvas_size,
                                         std::vector<std::optional<int>> durations_ms)
    : canvas_(canvas_size, CV_8UC4, cv::Scalar::all(0)),
      format_(format),
      canvas_size_(canvas_size),
      durations_ms_(std::move(durations_ms)) {}

// Going forward decodes each frame in between; going back restarts at frame 0. From frame 5,
// seek(7) decodes 6 and 7, while seek(2) rewinds and decodes 0, 1 and 2.
const cv::Mat& AnimatedImageReader::seek(int index) {
  if (index < 0 || index >= frame_count())
    throw std::out_of_range("frame " + std::to_string(index) + " of " + std::to_string(frame_count()));
  // Refused before any decoding, so the current frame stays in place. If frame 4 is bad, frames 0
  // to 3 can still be reached.
  if (first_bad_frame_ && index >= *first_bad_frame_) throw ImageReadError(bad_frame_error_);
  if (index == current_) return canvas_;
  if (index < current_) {
    rewind();
    current_ = -1;
  }
  while (current_ < index) {
    const int next = current_ + 1;
    try {
      decode_next(next);
    } catch (const ImageReadError& e) {
      // Later frames build on this one, so none of them can be shown correctly either.
      first_bad_frame_ = next;
      // Kept so that later requests repeat the same text, which names the frame that failed and
      // not the one asked for.
      bad_frame_error_ = "frame " + std::to_string(next) + ": " + e.what();
      // The failed attempt may have drawn on the canvas already; without this reset, seeking to
      // the old current_ would return those pixels as a good frame.
      rewind();
      current_ = -1;
      throw ImageReadError(bad_frame_error_);
    } catch (...) {
      // Anything else (out of memory) leaves a half-drawn canvas: start again next time.
      rewind();
      // first_bad_frame_ stays unset here, so a later seek may try the same frame again.
      current_ = -1;
      throw;
    }
    // Advanced only after a successful decode, so current_ names the frame that canvas_ shows.
    current_ = next;
  }
  return canvas_;
}

void check_pixel_limit(const char* what, std::int64_t width, std::int64_t height, std::int64_t limit) {
  // Must come before the product: two negative sides would multiply to a positive number, and a
  // zero side would pass any positive limit.
  if (width <= 0 || height <= 0)
    throw ImageReadError(std::string(what) + " has no pixels (" + std::to_string(width) + " x " +
                         std::to_string(height) + ")");
  // A product equal to the limit is accepted: 8192 x 8192 passes a limit of 8192 * 8192, and 8193
  // x 8192 does not.
  if (width * height > limit)
    throw ImageReadError(std::string(what) + " of " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels is over the limit of " + std::to_string(limit) + " pixels");
}

namespace {

enum class Sniffed { gif, webp, other };

Sniffed sniff(ByteSource& source) {
  std::array<std::uint8_t, 12> head{};
  source.seek(0);
  // A short file gives a small n and ends up as other. WebP needs all 12 bytes, because its second
  // mark follows the four size bytes after "RIFF".
  const std::size_t n = source.read(head.data(), head.size());
  source.seek(0);
  if (n >= 6 && (std::memcmp(head.data(), "GIF87a", 6) == 0 || std::memcmp(head.data(), "GIF89a", 6) == 0))
    return Sniffed::gif;
  if (n == 12 && std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WEBP", 4) == 0)
    return Sniffed::webp;
  return Sniffed::other;
}

std::unique_ptr<AnimatedImageReader> open_source(std::unique_ptr<ByteSource> source) {
  switch (sniff(*source)) {
    case Sniffed::gif: return open_gif(std::move(source));
    // WebP is handed the whole content as bytes, so the source can be released on return; the GIF
    // reader takes the source over instead.
    case Sniffed::webp: return open_webp(read_all(*source));
    case Sniffed::other: break;
  }
  throw ImageReadError("not a GIF or WebP file");
}

}  // namespace

std::unique_ptr<AnimatedImageReader> open_animated_image(const std::filesystem::path& path) {
  return open_source(std::make_unique<FileByteSource>(path));
}

std::unique_ptr<AnimatedImageReader> open_animated_image(std::vector<std::uint8_t> bytes) {
  return open_source(std::make_unique<MemoryByteSource>(std::move(bytes)));
}

}  // namespace vistrel
