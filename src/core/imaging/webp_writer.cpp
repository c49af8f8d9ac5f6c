/*
 * Encodes BGRA frames one at a time into an animated WebP and writes the file at the end. The
 * constructor fixes the settings and canvas, add() compresses each frame at a running start time,
 * and finish() closes the timeline, assembles the file in memory and stores it. Every failure
 * found on the way is thrown as WebPWriteError.
 */
#include "core/imaging/webp_writer.h"

#include <webp/encode.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "core/imaging/free_with.h"
#include "core/platform/paths.h"

namespace vistrel {
namespace {


}  // namespace

WebPAnimationWriter::WebPAnimationWriter(cv::Size canvas, const WebPAnimationSettings& settings) : canvas_(canvas) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) throw WebPWriteError("libwebp version mismatch");
  options.anim_params.loop_count = 0;
  options.minimize_size = 0;
  // With mixing off, each frame follows config_.lossless instead of the encoder choosing between
  // lossy and lossless.
  options.allow_mixed = 0;
  if (!WebPConfigInit(&config_)) throw WebPWriteError("libwebp version mismatch");
  config_.lossless = 0;
  config_.quality = static_cast<float>(settings.quality);
  config_.method = settings.method;
  // The encoder's own second thread (analysis and alpha beside the main
  // pass) leaves the output byte for byte the same: the frames must go in
  // one by one, so this is how a WebP save keeps both cores busy.
  config_.thread_level = 1;
  if (!WebPValidateConfig(&config_)) throw WebPWriteError("invalid encoder settings");
  encoder_.reset(WebPAnimEncoderNew(canvas.width, canvas.height, &options));
  if (!encoder_) throw WebPWriteError("encoder could not be created for this canvas");
}

WebPAnimationWriter::~WebPAnimationWriter() = default;

void WebPAnimationWriter::add(const cv::Mat& bgra, int duration_ms) {
  if (bgra.type() != CV_8UC4 || bgra.size() != canvas_) throw WebPWriteError("frame is not BGRA of the canvas size");
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) throw WebPWriteError("libwebp version mismatch");
  // Set before the import, which then fills the ARGB buffer instead of converting to YUV; the
  // import also allocates by width and height.
  picture.use_argb = 1;
  picture.width = bgra.cols;
  picture.height = bgra.rows;
  // Frees the pixel memory on every way out, not the struct, which lives on the stack.
  std::unique_ptr<WebPPicture, FreeWith<WebPPictureFree>> owned(&picture);
  // The row step is passed on, so a Mat with padded rows is read correctly.
  if (!WebPPictureImportBGRA(&picture, bgra.data, static_cast<int>(bgra.step[0])))
    throw WebPWriteError("out of memory");
  if (!WebPAnimEncoderAdd(encoder_.get(), &picture, timestamp_ms_, &config_))
    throw WebPWriteError(WebPAnimEncoderGetError(encoder_.get()));
  // The encoder takes start times: durations 40, 40 and 100 start frames at 0, 40 and 80, and
  // finish() passes 180 as the end.
  timestamp_ms_ += duration_ms;
  ++frames_;
}

void WebPAnimationWriter::finish(const std::filesystem::path& path) {
  if (frames_ == 0) throw WebPWriteError("no frame written");
  // A last empty frame gives the final frame its duration.
  if (!WebPAnimEncoderAdd(encoder_.get(), nullptr, timestamp_ms_, nullptr))
    throw WebPWriteError(WebPAnimEncoderGetError(encoder_.get()));
  WebPData data;
  WebPDataInit(&data);
  std::unique_ptr<WebPData, FreeWith<WebPDataClear>> owned(&data);
  // Assembled before the file is opened, so an encoder failure leaves an existing file untouched.
  if (!WebPAnimEncoderAssemble(encoder_.get(), &data)) throw WebPWriteError(WebPAnimEncoderGetError(encoder_.get()));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw WebPWriteError("cannot create " + path_text(path) + ": " + std::strerror(errno));
  out.write(reinterpret_cast<const char*>(data.bytes), static_cast<std::streamsize>(data.size));
  // Closing flushes the buffered rest, so the check after it also catches a write that fails only
  // then.
  out.close();
  if (!out) throw WebPWriteError("write failed: " + std::string(std::strerror(errno)));
}

}  // namespace vistrel
