// WebP frames through libwebp: WebPDemux reads the frame table without
// decoding, WebPAnimDecoder composites the frames (it also serves still
// files, as one frame). The decoder needs the whole file in memory.
#include "core/imaging/webp_reader.h"

#include <webp/demux.h>

#include <cstring>
#include <string>

#include "core/imaging/free_with.h"

namespace vistrel {
namespace {

using DemuxHandle = std::unique_ptr<WebPDemuxer, FreeWith<WebPDemuxDelete>>;
using DecoderHandle = std::unique_ptr<WebPAnimDecoder, FreeWith<WebPAnimDecoderDelete>>;

// Plays a WebP frame by frame from a file held in memory. The constructor sets up the decoder over
// the reader's own bytes and checks it against the table that open_webp read. After that, rewind()
// returns to the first frame and decode_next() moves one frame on, leaving the composited picture
// in canvas_.
class WebpReader final : public AnimatedImageReader {
 public:
  WebpReader(std::vector<std::uint8_t> bytes, cv::Size canvas, std::vector<std::optional<int>> durations)
      : AnimatedImageReader(AnimatedImageFormat::webp, canvas, std::move(durations)), bytes_(std::move(bytes)) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) throw ImageReadError("libwebp version mismatch");
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    // Points at the member, not at the parameter, which has been moved from: the decoder goes on
    // reading these bytes for as long as it lives.
    const WebPData data{bytes_.data(), bytes_.size()};
    decoder_.reset(WebPAnimDecoderNew(&data, &options));
    if (!decoder_) throw ImageReadError("not a readable WebP");
    WebPAnimInfo info;
    // decode_next() wraps libwebp's buffer using the size of canvas_, so a decoder that disagrees
    // on size or frame count must be refused here.
    if (!WebPAnimDecoderGetInfo(decoder_.get(), &info) || static_cast<int>(info.canvas_width) != canvas.width ||
        static_cast<int>(info.canvas_height) != canvas.height || static_cast<int>(info.frame_count) != frame_count())
      throw ImageReadError("inconsistent WebP frame table");
  }

 protected:
  void rewind() override {
    WebPAnimDecoderReset(decoder_.get());
    canvas_.setTo(cv::Scalar::all(0));
  }

  // The frame number is ignored, since the decoder can only step forward; a frame is reached by
  // decoding those before it.
  void decode_next(int) override {
    std::uint8_t* pixels = nullptr;
    int timestamp_ms = 0;
    if (!WebPAnimDecoderHasMoreFrames(decoder_.get()) ||
        !WebPAnimDecoderGetNext(decoder_.get(), &pixels, &timestamp_ms))
      throw ImageReadError("damaged WebP frame data");
    // libwebp hands out its own canvas, tightly packed BGRA, valid until the next call.
    const cv::Mat decoded(canvas_.rows, canvas_.cols, CV_8UC4, pixels);
    decoded.copyTo(canvas_);
  }

 private:
  // Declared before decoder_ so that it is destroyed after it, as the decoder reads from this
  // buffer.
  std::vector<std::uint8_t> bytes_;
  DecoderHandle decoder_;
};

}  // namespace

std::unique_ptr<AnimatedImageReader> open_webp(std::vector<std::uint8_t> bytes) {
  const WebPData data{bytes.data(), bytes.size()};
  DemuxHandle demux(WebPDemux(&data));
  if (!demux) throw ImageReadError("not a readable WebP (damaged or truncated)");
  const std::int64_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const std::int64_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  check_pixel_limit("WebP canvas", width, height, MAX_ANIMATION_CANVAS_PIXELS);
  const std::uint32_t count = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);
  if (count == 0) throw ImageReadError("WebP holds no frame");
  // Checked before the count sizes the durations vector and is cast to int.
  if (count > static_cast<std::uint32_t>(MAX_ANIMATION_FRAMES))
    throw ImageReadError("WebP has more than " + std::to_string(MAX_ANIMATION_FRAMES) + " frames");
  // Only animated files carry frame durations; a still has none.
  const bool animated = (WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) != 0;
  // Starts with one empty entry per frame, which is what a still keeps.
  std::vector<std::optional<int>> durations(count);
  if (animated) {
    WebPIterator it;
    for (std::uint32_t i = 0; i < count; ++i) {
      // libwebp numbers frames from 1, and 0 would mean the last one: with three frames, i = 0..2
      // asks for 1..3 and fills durations[0..2].
      if (!WebPDemuxGetFrame(demux.get(), static_cast<int>(i) + 1, &it))
        throw ImageReadError("damaged WebP frame table");
      durations[i] = it.duration;
      WebPDemuxReleaseIterator(&it);
    }
  }
  // The demuxer points into `bytes`, so it goes before the buffer is handed to the reader.
  demux.reset();
  return std::make_unique<WebpReader>(std::move(bytes), cv::Size(static_cast<int>(width), static_cast<int>(height)),
                                      std::move(durations));
}

}  // namespace vistrel
