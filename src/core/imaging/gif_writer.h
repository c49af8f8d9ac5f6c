// Writing an animated GIF frame by frame straight to disk (giflib), so that
// neither the frames nor the file need to be held in memory.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "core/imaging/gif_quantizer.h"

namespace vistrel {

class GifWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Display time in the GIF's hundredths of a second, rounded to the nearest
// (half to even) and at least 1.
int gif_delay_centiseconds(int duration_ms);

// Frames are written as full-canvas images with their own colour table
// (the first one's serves as the global table), disposal 2 (restore to
// background) and an endless NETSCAPE2.0 loop.
class GifAnimationWriter {
 public:
  // Creates (or truncates) `path`. Throws GifWriteError.
  GifAnimationWriter(const std::filesystem::path& path, cv::Size canvas);
  ~GifAnimationWriter();
  GifAnimationWriter(const GifAnimationWriter&) = delete;
  GifAnimationWriter& operator=(const GifAnimationWriter&) = delete;

  // Appends a frame of the canvas size; giflib masks the indices in place,
  // hence the non-const frame. Throws GifWriteError.
  void add(PaletteFrame& frame, int delay_cs);
  // Writes the trailer and closes the file. Throws GifWriteError.
  void finish();
  // Bytes handed to the file so far; only grows.
  std::uint64_t bytes_written() const { return bytes_written_; }

 private:
  struct GifClose {
    void operator()(GifFileType* gif) const {
      int error = 0;
      EGifCloseFile(gif, &error);
    }
  };
  static int write_bytes(GifFileType* gif, const GifByteType* data, int size);
  void check(int result, const char* what) const;

  cv::Size canvas_;
  std::ofstream file_;
  std::unique_ptr<GifFileType, GifClose> gif_;
  std::uint64_t bytes_written_ = 0;
  bool write_failed_ = false;
  bool started_ = false;
  std::vector<Rgb> global_palette_;
};

}  // namespace vistrel
