/*
 * Counts the frames of a crop dialog item and loads the one still that is asked for. Both entry
 * points branch the same way: image sequences by their path list, GIF and WebP through the
 * animated reader, and the rest through OpenCV's FFmpeg capture. The loader turns source and
 * number into an index with pick_preview_index, reads that picture and reports failures as
 * CropPreviewError, while the counter falls back to 1. No reader or capture outlives a call.
 */
#include "core/crop/crop_preview_frame.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include <opencv2/videoio.hpp>

#include "core/imaging/alpha.h"
#include "core/imaging/animated_image_reader.h"
#include "core/imaging/decoder_log.h"
#include "core/imaging/image_file.h"
#include "core/inputs/file_types.h"
#include "core/platform/paths.h"

namespace vistrel {
namespace {

// A container's frame count is an estimate and may run past the last frame
// that decodes; a read that fails this close to the counted end steps back.
constexpr int END_STEPS_BACK = 30;

// The error_code overload makes a failed lookup count as a missing file instead of throwing.
bool file_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path_from_text(path), ec);
}

int video_frame_count(cv::VideoCapture& capture) {
  const double reported = capture.get(cv::CAP_PROP_FRAME_COUNT);
  // A count that is NaN, infinite, zero or negative becomes 1, so callers can rely on at least one
  // frame.
  if (!std::isfinite(reported) || reported < 1) return 1;
  // The cap stays below the largest int (2,147,483,647), since converting a larger double to int
  // is undefined.
  return static_cast<int>(std::min(reported, 2.0e9));
}

bool read_video_frame(cv::VideoCapture& capture, int index, cv::Mat& frame) {
  if (index > 0) capture.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(index));
  return capture.read(frame) && !frame.empty();
}

cv::Mat load_video_frame(const std::string& path, CropPreviewSource source, long long number,
                         const Translator& translator) {
  // FFmpeg reads every container we accept, as the extraction does.
  cv::VideoCapture capture;
  if (!capture.open(path, cv::CAP_FFMPEG) || !capture.isOpened()) {
    std::string message =
        translator.tr("log.error_video_open_failed", "動画ファイルを開けませんでした - {path}", {{"path", path}});
    if (const auto reason = video_open_reason(path_from_text(path), translator))
      message += "\n" + translator.tr("log.video_open_reason", "理由: {reason}", {{"reason", *reason}});
    throw CropPreviewError(message);
  }
  const int count = video_frame_count(capture);
  const int index = pick_preview_index(source, count, number);
  cv::Mat frame;
  bool read = read_video_frame(capture, index, frame);
  // Only failures near the counted end are retried. With count 100, a failed read of 99 tries 98
  // down to 69, while a failed read of 50 tries nothing more, because 49 is already below 69.
  for (int back = index - 1; !read && back >= 0 && back >= count - 1 - END_STEPS_BACK; --back)
    read = read_video_frame(capture, back, frame);
  if (!read) throw CropPreviewError(translator.tr("log.final_frame_read_error", "フレームの読み込みに失敗しました"));
  return to_bgra(frame);
}

}  // namespace

int _get_manual_crop_preview_frame_count(const ManualCropItem& item) {
  // An empty sequence still counts as 1 here, whereas the loader throws for it.
  if (item.kind == InputMode::images) return std::max<int>(1, static_cast<int>(item.paths.size()));
  const std::string path = item.paths.empty() ? std::string() : item.paths.front();
  if (!file_exists(path)) return 1;
  if (is_gif_or_webp(path)) {
    try {
      return std::max(1, open_animated_image(path_from_text(path))->frame_count());
    } catch (const std::exception&) {
      return 1;
    }
  }
  cv::VideoCapture capture;
  if (!capture.open(path, cv::CAP_FFMPEG) || !capture.isOpened()) return 1;
  // The loader uses the same count, so a number limited by this result addresses the same range
  // there.
  return video_frame_count(capture);
}

cv::Mat _load_manual_crop_preview_image(const ManualCropItem& item, CropPreviewSource source, long long number,
                                        const Translator& translator) {
  try {
    if (item.kind == InputMode::images) {
      const int count = static_cast<int>(item.paths.size());
      // The text is empty, so whoever shows this error gets no message from it.
      if (count == 0) throw CropPreviewError("");
      // The caller's source is ignored for a sequence: number is taken as a 1-based image number.
      const int index = pick_preview_index(CropPreviewSource::image, count, number);
      return to_bgra(read_image_file(path_from_text(item.paths[static_cast<std::size_t>(index)])));
    }
    const std::string path = item.paths.empty() ? std::string() : item.paths.front();
    if (!file_exists(path)) throw CropPreviewError(path);
    if (is_gif_or_webp(path)) {
      const auto reader = open_animated_image(path_from_text(path));
      const int index = pick_preview_index(source, reader->frame_count(), number);
      // The clone gives the result its own pixels, since the reader is destroyed on return.
      return reader->seek(index).clone();
    }
    return load_video_frame(path, source, number, translator);
  } catch (const CropPreviewError&) {
    // This handler must come first. CropPreviewError is itself a std::exception, and the next
    // handler would rebuild it from its text.
    throw;
  } catch (const std::exception& error) {
    // Errors from the image readers and OpenCV become the one type that callers have to catch.
    throw CropPreviewError(error.what());
  }
}

}  // namespace vistrel
