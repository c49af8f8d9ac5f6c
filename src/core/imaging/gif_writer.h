// Writing an animated GIF frame by frame straight to disk (giflib), so that
// neither the frames nor the file need to be held in memory.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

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

// One frame compressed on its own: its colour table and its LZW image data
// (code size byte, sub-blocks, block terminator), where it stands on the
// canvas and what the viewer does with it before the next frame. A whole
// frame covers the canvas and is restored to the background; a frame that
// draws only what changed (gif_frame_changes.h) covers its rectangle and
// mostly stays.
struct EncodedGifFrame {
  cv::Size size;
  std::vector<Rgb> palette;
  std::optional<int> transparent_index;
  std::vector<std::uint8_t> data;
  cv::Point origin{0, 0};
  int disposal = DISPOSE_BACKGROUND;
};

// Compresses a palette frame (a power-of-two table); giflib masks the
// indices in place. Throws GifWriteError.
EncodedGifFrame compress_gif_frame(PaletteFrame& frame);

// Bytes of a file besides its frames: signature, screen descriptor, the
// global table (the first frame's, of `first_palette_entries`), the loop
// block and the trailer.
std::uint64_t gif_file_overhead_bytes(std::size_t first_palette_entries);
// Bytes of one frame in a file: control block, image descriptor, the local
// table of `local_table_entries` (0 when the frame uses the global table)
// and its image data.
std::uint64_t gif_frame_record_bytes(std::size_t data_bytes, std::size_t local_table_entries);

// Writes a file of frames compressed beforehand, byte for byte what
// GifAnimationWriter writes for the same whole frames: the first frame's
// table is the global one, and a frame gets a local table unless its table
// equals it.
class GifFileAssembler {
 public:
  // Creates (or truncates) `path`. Throws GifWriteError.
  GifFileAssembler(const std::filesystem::path& path, cv::Size canvas);

  // Throws GifWriteError.
  void add(const EncodedGifFrame& frame, int delay_cs);
  // Writes the trailer and closes the file. Throws GifWriteError.
  void finish();
  std::uint64_t bytes_written() const { return bytes_written_; }

 private:
  void put(const std::uint8_t* data, std::size_t size);
  void put(std::initializer_list<std::uint8_t> bytes);
  void put_word(int value);
  void put_table(const std::vector<Rgb>& palette);

  cv::Size canvas_;
  std::filesystem::path path_;
  std::ofstream file_;
  std::uint64_t bytes_written_ = 0;
  bool started_ = false;
  std::vector<Rgb> global_palette_;
};

}  // namespace vistrel
