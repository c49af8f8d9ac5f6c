// Tiny intermediate frames and the jobs of the animation writer tests, and a
// structural look into written GIF files through giflib's own reader.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "core/encoding/animation_driver.h"
#include "core/platform/thread_pool.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace vistrel::testing {

// Decides more than the pixel values: write_frames saves opaque frames with three channels and
// transparent ones with four.
enum class Alpha { opaque, transparent };

// A colourful 8-bit BGRA frame that differs from frame to frame. With
// transparency its left quarter is fully transparent and the column strip
// after it has alpha 100.
inline cv::Mat colour_frame(int index, cv::Size size = {64, 48}, Alpha alpha = Alpha::opaque) {
  // Blue moves by 40 and red by 51 per index, both wrapping at 256, so pixel (0, 0) of frame 1 has
  // blue 40, green 0 and red 51. Green needs no wrap, since y * 255 / height stays below 255.
  cv::Mat frame(size, CV_8UC4);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      frame.at<cv::Vec4b>(y, x) = {static_cast<uchar>((x * 255 / size.width + index * 40) % 256),
                                   static_cast<uchar>(y * 255 / size.height),
                                   static_cast<uchar>((x + y + index * 17) * 3 % 256), 255};
  // Drawn before the alpha step, so the part of the disc that falls in the left quarter is cleared
  // with it. The centre moves 7 columns per frame and wraps at the width: at 64 columns, frame 10
  // has it at column 6.
  cv::circle(frame, {(index * 7) % size.width, size.height / 2}, size.height / 4, cv::Scalar(20, 200, 60, 255),
             cv::FILLED);
  if (alpha == Alpha::transparent) {
    // At 64 columns this clears columns 0 to 15, colour included, and the loop below gives columns
    // 16 to 19 alpha 100 while keeping their colour. The strip is always four columns, so a
    // transparent frame must be at least 5 wide.
    frame(cv::Rect(0, 0, size.width / 4, size.height)).setTo(cv::Scalar(0, 0, 0, 0));
    for (int y = 0; y < size.height; ++y)
      for (int x = size.width / 4; x < size.width / 4 + 4; ++x) frame.at<cv::Vec4b>(y, x)[3] = 100;
  }
  return frame;
}

struct AnimationFixture : ::testing::Test {
  TempDir dir;
  RecordingReporter reporter{Language::en};
  std::atomic<bool> stop{false};
  ThreadPool pool;
  // Initialised from dir, so dir has to stay declared above it.
  std::filesystem::path folder = dir / "frames";
  std::vector<std::string> paths;
  AnimationSettings settings;

  // Frames sampled at 10 fps, outside site optimisation.
  AnimationFixture() {
    std::filesystem::create_directories(folder);
    settings.frame_rate.source_fps = 10.0;
    settings.frame_rate.frame_interval = 1;
  }

  // Writes PNG intermediate frames into the frame folder; they are the frames of the next job.
  std::vector<std::string> write_frames(int count, cv::Size size = {64, 48}, Alpha alpha = Alpha::opaque) {
    // Starts a new list, but files from an earlier call stay on disk; a smaller second batch
    // leaves the extra ones there, outside paths.
    paths.clear();
    for (int i = 0; i < count; ++i) {
      // Adding 100000 and dropping the first digit pads the number to five places: 3 becomes
      // 100003, then "00003". This holds below 100000 frames.
      const auto path = folder / ("frame_" + std::to_string(100000 + i).substr(1) + ".png");
      cv::Mat frame = colour_frame(i, size, alpha);
      // Without this the PNG would carry an alpha channel that is 255 throughout, and opaque input
      // would no longer be a plain three-channel image.
      if (alpha == Alpha::opaque) cv::cvtColor(frame, frame, cv::COLOR_BGRA2BGR);
      cv::imwrite(path.string(), frame);
      paths.push_back(path.string());
    }
    // Keeps the rate settings in step with the files, so call write_frames before building a job.
    settings.frame_rate.extracted = count;
    return paths;
  }

  // The limit is in units of 1024 * 1024 bytes and may be a fraction, which lets a test ask for a
  // few kilobytes. Passing nullopt as frame_limit leaves the site without a frame limit.
  void site_mode(double limit_mb, std::optional<int> frame_limit = 350) {
    settings.limits.site_optimize_mode = true;
    settings.limits.size_limit_mb = limit_mb;
    settings.limits.explicit_frame_limit = frame_limit;
    settings.limits.site_label = "Test site";
  }

  // A generation of the frames into "<base_name>.<format>" in the frame folder.
  AnimationJob job(const std::string& format, const std::string& base_name = "animation") {
    // The format name is also the file extension, and the lookup is dereferenced unchecked, so it
    // must be a name that output_format_from_name knows.
    return {.frame_paths = paths,
            .output_path = folder / (base_name + "." + format),
            .format = *output_format_from_name(format),
            .settings = settings,
            .reporter = reporter,
            .pool = pool,
            .stop = stop};
  }

  AnimationFitJob fit_job(const AnimationFrameSource& frames, const std::filesystem::path& output_path,
                          std::int64_t total_frame_bytes) {
    // The byte total comes from the caller and is not measured, so a test can claim 2 MB of frames
    // for files that were never written. The stop flag is passed on live: a test can set it during
    // a save and the search notices.
    return {.frames = frames,
            .output_path = output_path,
            .total_frame_bytes = total_frame_bytes,
            .settings = settings,
            .reporter = reporter,
            .pool = pool,
            .stop = stop};
  }
};

// What giflib's decoder sees in a GIF file.
struct GifStructure {
  // A disposal of -1 means the frame had no graphics control block. For transparent_index, -1 can
  // also mean a block that declares no transparent colour, as giflib uses the same value.
  struct Frame {
    int disposal = -1;
    int delay_cs = -1;
    int transparent_index = -1;
    int colour_table_size = 0;  // of the table the frame uses
    cv::Rect rect;              // on the canvas
    std::vector<std::uint8_t> indices;
  };
  int width = 0, height = 0;
  // Empty when no loop extension was found, which differs from a stored 0, the value for looping
  // forever.
  std::optional<int> loop_count;
  std::vector<Frame> frames;
};

// Copies everything it needs out of giflib's structures, because the handle and its buffers are
// freed on return. It throws if the file cannot be opened or decoded, and the unique_ptr closes an
// opened handle in that case too.
inline GifStructure read_gif_structure(const std::filesystem::path& path) {
  int error = 0;
  struct Close {
    void operator()(GifFileType* gif) const {
      int e = 0;
      DGifCloseFile(gif, &e);
    }
  };
  std::unique_ptr<GifFileType, Close> gif(DGifOpenFileName(path.c_str(), &error));
  if (!gif || DGifSlurp(gif.get()) == GIF_ERROR) throw std::runtime_error("giflib cannot read " + path.string());
  GifStructure out;
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // The loop extension spans two blocks, the name and then its data, so the scan stops one short
    // of the end to keep e + 1 valid.
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0") {
        const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
        // The count is stored low byte first: data bytes 1, 5, 1 give 5 | (1 << 8) = 261.
        if (data.ByteCount == 3 && data.Bytes[0] == 1) out.loop_count = data.Bytes[1] | (data.Bytes[2] << 8);
      }
    }
    GifStructure::Frame frame;
    GraphicsControlBlock gcb;
    // Without a graphics control block the call fails and the three fields keep their -1.
    if (DGifSavedExtensionToGCB(gif.get(), i, &gcb) == GIF_OK) {
      frame.disposal = gcb.DisposalMode;
      frame.delay_cs = gcb.DelayTime;
      frame.transparent_index = gcb.TransparentColor;
    }
    // A frame's own table takes precedence over the global one. The size counts the slots of the
    // table, including those no pixel uses.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    frame.colour_table_size = map ? map->ColorCount : 0;
    frame.rect = {image.ImageDesc.Left, image.ImageDesc.Top, image.ImageDesc.Width, image.ImageDesc.Height};
    // One byte per pixel, covering the frame's own rectangle and not the canvas, so a cropped
    // frame gives fewer indices than width * height of the file.
    frame.indices.assign(image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
    out.frames.push_back(std::move(frame));
  }
  return out;
}

}  // namespace vistrel::testing
