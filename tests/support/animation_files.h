// Writers of small GIF and WebP files for tests: through giflib's and
// libwebp's encoders for well-formed files, and byte by byte for the
// malformed ones that no encoder would write.
#pragma once

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/imaging/free_with.h"

namespace vistrel::testing {

// Builds GIF and WebP images in memory and returns them as byte vectors. A GifRecipe goes through
// write_gif, which leaves compression and block layout to giflib. RawGif appends each block itself
// in the order its methods are called and checks nothing, so the caller decides whether the result
// is well formed. The WebP functions hand the pixels of cv::Mat pictures to libwebp. Library
// objects sit in unique_ptr owners, so the std::runtime_error thrown on a failed call does not
// leak them.
struct GifColour {
  std::uint8_t r, g, b;
};

// One frame as write_gif writes it: its rectangle, colour indices and extensions.
struct GifFrameRecipe {
  // The default 1 by 1 frame still needs one entry in pixels: write_gif reads width * height of
  // them without checking the count.
  int left = 0, top = 0, width = 1, height = 1;
  std::vector<std::uint8_t> pixels;  // row-major colour indices, width * height
  int disposal = 0;
  // Negative means no transparency; 0 is a real index, which is why the tests compare with >= 0.
  int transparent_index = -1;
  // Hundredths of a second. An explicit 0 still writes the control block, unlike an absent value.
  std::optional<int> delay_cs;  // no graphic control block when absent and nothing else is set
  std::vector<GifColour> local_map;  // empty: none
  bool interlaced = false;
};

// The GIF write_gif makes: the logical screen, its colour map and the frames in order.
struct GifRecipe {
  int width = 1, height = 1;
  std::vector<GifColour> global_map;  // empty: none
  int background_index = 0;
  std::vector<GifFrameRecipe> frames;
};

namespace detail {

// giflib's output callback: UserData is the vector given to EGifOpen, and returning the full size
// reports a complete write.
inline int write_to_vector(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

// An empty list gives null, which giflib takes as no map. The colours are copied, so the local
// vector may go, and the caller frees the result. The count must be a power of two from 2 to 256,
// as giflib returns null for others: pad three colours to four.
inline ColorMapObject* make_map(const std::vector<GifColour>& colours) {
  if (colours.empty()) return nullptr;
  std::vector<GifColorType> c;
  for (const auto& x : colours) c.push_back({x.r, x.g, x.b});
  return GifMakeMapObject(static_cast<int>(c.size()), c.data());
}

}  // namespace detail

// Runs in write_gif when a check throws. The error is dropped here because a deleter must not
// throw during unwinding.
struct GifEncoderCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};
using GifMap = std::unique_ptr<ColorMapObject, FreeWith<GifFreeMapObject>>;

// Encodes with giflib; rows of interlaced frames are given top-down and
// stored in interlace order here.
inline std::vector<std::uint8_t> write_gif(const GifRecipe& recipe) {
  // Declared before gif so that it outlives it: closing the encoder can still write into this
  // vector.
  std::vector<std::uint8_t> out;
  int error = 0;
  std::unique_ptr<GifFileType, GifEncoderCloser> gif(EGifOpen(&out, detail::write_to_vector, &error));
  if (!gif) throw std::runtime_error("EGifOpen failed");
  auto check = [&](int result, const char* what) {
    if (result == GIF_ERROR) throw std::runtime_error(std::string(what) + ": " + GifErrorString(gif->Error));
  };
  // Selects GIF89a, which control blocks need. It has to come before the screen descriptor,
  // because that call writes the signature.
  EGifSetGifVersion(gif.get(), true);
  const GifMap global(detail::make_map(recipe.global_map));
  check(EGifPutScreenDesc(gif.get(), recipe.width, recipe.height, 8, recipe.background_index, global.get()), "screen");
  for (const auto& f : recipe.frames) {
    if (f.delay_cs || f.disposal || f.transparent_index >= 0) {
      const int delay = f.delay_cs.value_or(0);
      // Disposal sits above bit 1, the transparency flag in bit 0, and the delay is low byte
      // first. Disposal 2, index 3 and a delay of 300 give 9, 44, 1, 3.
      const GifByteType gce[4] = {
          static_cast<GifByteType>((f.disposal << 2) | (f.transparent_index >= 0 ? 1 : 0)),
          static_cast<GifByteType>(delay & 0xff), static_cast<GifByteType>(delay >> 8),
          static_cast<GifByteType>(f.transparent_index >= 0 ? f.transparent_index : 0)};
      // Goes out before the image descriptor, since a control block applies to the image that
      // follows it.
      check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, gce), "extension");
    }
    const GifMap local(detail::make_map(f.local_map));
    check(EGifPutImageDesc(gif.get(), f.left, f.top, f.width, f.height, f.interlaced, local.get()), "image");
    std::vector<int> rows;
    if (f.interlaced) {
      // Four passes visit each row once; a height of 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
      for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int r = start; r < f.height; r += step) rows.push_back(r);
    } else {
      for (int r = 0; r < f.height; ++r) rows.push_back(r);
    }
    for (int r : rows) {
      // EGifPutLine takes a non-const line, so the row is copied out of the const recipe.
      std::vector<GifPixelType> line(f.pixels.begin() + r * f.width, f.pixels.begin() + (r + 1) * f.width);
      check(EGifPutLine(gif.get(), line.data(), f.width), "line");
    }
  }
  // Closing writes the trailer, so it is checked rather than left to the deleter.
  if (EGifCloseFile(gif.release(), &error) == GIF_ERROR) throw std::runtime_error("EGifCloseFile failed");
  return out;
}

// Raw GIF bytes, for files giflib's encoder refuses to write.
class RawGif {
 public:
  RawGif(int width, int height, const std::vector<GifColour>& global_map = {}, int background_index = 0) {
    text("GIF89a");
    word(width);
    word(height);
    std::uint8_t packed = 0x70;  // colour resolution 8 bits
    // The low three bits hold the map size: three colours give 0xF1, and map() then writes four
    // entries.
    if (!global_map.empty()) packed |= 0x80 | map_size_bits(global_map.size());
    bytes_.push_back(packed);
    bytes_.push_back(static_cast<std::uint8_t>(background_index));
    bytes_.push_back(0);
    map(global_map);
  }
  // Writes a block on every call, even with all defaults. Call it just before the image it should
  // apply to.
  RawGif& control(int disposal, int transparent_index = -1, int delay_cs = 0) {
    bytes_.insert(bytes_.end(), {0x21, 0xF9, 4});
    bytes_.push_back(static_cast<std::uint8_t>((disposal << 2) | (transparent_index >= 0 ? 1 : 0)));
    word(delay_cs);
    bytes_.push_back(static_cast<std::uint8_t>(transparent_index >= 0 ? transparent_index : 0));
    bytes_.push_back(0);
    return *this;
  }
  // An image whose LZW data holds `pixels` as literal codes (a clear code
  // before the table would grow), or `lzw` as given when not empty.
  RawGif& image(int left, int top, int width, int height, const std::vector<std::uint8_t>& pixels,
                int min_code_size = 2, const std::vector<GifColour>& local_map = {},
                const std::vector<std::uint8_t>& lzw = {}) {
    bytes_.push_back(0x2C);
    word(left);
    word(top);
    word(width);
    word(height);
    // The interlace bit stays clear, so a decoder takes the rows top-down.
    bytes_.push_back(local_map.empty() ? 0 : static_cast<std::uint8_t>(0x80 | map_size_bits(local_map.size())));
    map(local_map);
    bytes_.push_back(static_cast<std::uint8_t>(min_code_size));
    const std::vector<std::uint8_t> data = lzw.empty() ? literal_lzw(pixels, min_code_size) : lzw;
    // Sub-blocks carry a one-byte length, so 600 bytes become 255, 255 and 90; the zero length
    // after the loop ends the data.
    for (std::size_t at = 0; at < data.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, data.size() - at);
      bytes_.push_back(static_cast<std::uint8_t>(n));
      bytes_.insert(bytes_.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                    data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    bytes_.push_back(0);
    return *this;
  }
  // Adds the trailer to the stored bytes, so a second call would add another. bytes() gives the
  // same data without adding one.
  std::vector<std::uint8_t> finish() {
    bytes_.push_back(0x3B);
    return bytes_;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // Packs codes of min_code_size + 1 bits, lowest bits first. Pixels must be below the clear code.
  // With size 2, pixels 1, 2 become codes 4, 1, 2, 5 and bytes 0x8C, 0x0A.
  static std::vector<std::uint8_t> literal_lzw(const std::vector<std::uint8_t>& pixels, int min_code_size) {
    const unsigned clear = 1u << min_code_size;
    const int width = min_code_size + 1;
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int bits = 0;
    auto put = [&](unsigned code) {
      acc |= code << bits;
      bits += width;
      while (bits >= 8) {
        out.push_back(static_cast<std::uint8_t>(acc & 0xff));
        acc >>= 8;
        bits -= 8;
      }
    };
    put(clear);
    unsigned since_clear = 0;
    for (std::uint8_t p : pixels) {
      // A decoder adds a table entry per literal after the first, and wider codes would follow
      // once the table filled. Size 2 allows two literals per run, so only entry 6 is made and
      // codes stay 3 bits wide.
      if (since_clear == clear - 2) {
        put(clear);
        since_clear = 0;
      }
      put(p);
      ++since_clear;
    }
    put(clear + 1);
    if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc & 0xff));
    return out;
  }

 private:
  // Finds the smallest field whose 2 << bits entries hold n: five colours give 2, meaning eight
  // entries. More than 256 colours would not fit the three-bit field.
  static std::uint8_t map_size_bits(std::size_t n) {
    std::uint8_t bits = 0;
    while ((2u << bits) < n) ++bits;
    return bits;
  }
  void map(const std::vector<GifColour>& colours) {
    if (colours.empty()) return;
    const std::size_t size = 2u << map_size_bits(colours.size());
    // Pads with black up to the announced size; otherwise a decoder would read the following
    // blocks as colours.
    for (std::size_t i = 0; i < size; ++i) {
      const GifColour c = i < colours.size() ? colours[i] : GifColour{0, 0, 0};
      bytes_.insert(bytes_.end(), {c.r, c.g, c.b});
    }
  }
  void text(const char* s) {
    while (*s) bytes_.push_back(static_cast<std::uint8_t>(*s++));
  }
  // Low byte first; bits above 16 are dropped, so 65536 is written as 0.
  void word(int v) {
    bytes_.push_back(static_cast<std::uint8_t>(v & 0xff));
    bytes_.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
  }
  std::vector<std::uint8_t> bytes_;
};

// An animated WebP through WebPAnimEncoder; frames are BGRA of one size.
inline std::vector<std::uint8_t> write_animated_webp(const std::vector<cv::Mat>& frames,
                                                     const std::vector<int>& durations_ms, bool lossless = true) {
  // An empty list throws std::out_of_range here. The first frame sets the size that is read from
  // every frame.
  const int w = frames.at(0).cols, h = frames.at(0).rows;
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  std::unique_ptr<WebPAnimEncoder, FreeWith<WebPAnimEncoderDelete>> encoder(WebPAnimEncoderNew(w, h, &options));
  if (!encoder) throw std::runtime_error("WebPAnimEncoderNew");
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = lossless ? 1 : 0;
  // For lossless output libwebp reads quality as compression effort, not as loss.
  config.quality = lossless ? 100 : 80;
  int timestamp = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Frees the pixel buffers libwebp attaches to the picture, not the struct, which is on the
    // stack.
    const std::unique_ptr<WebPPicture, FreeWith<WebPPictureFree>> owned(&picture);
    // Set before the import, so that it keeps ARGB pixels instead of converting them to YUV.
    picture.use_argb = 1;
    picture.width = w;
    picture.height = h;
    if (!WebPPictureImportBGRA(&picture, frames[i].data, static_cast<int>(frames[i].step)) ||
        !WebPAnimEncoderAdd(encoder.get(), &picture, timestamp, &config))
      throw std::runtime_error("WebPAnimEncoderAdd");
    // The encoder wants start times: durations 100 and 50 put frames at 0 and 100, and the end at
    // 150.
    timestamp += durations_ms.at(i);
  }
  // The null frame marks the end time, which gives the last frame its duration.
  WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  const std::unique_ptr<WebPData, FreeWith<WebPDataClear>> owned(&data);
  if (!WebPAnimEncoderAssemble(encoder.get(), &data)) throw std::runtime_error("WebPAnimEncoderAssemble");
  return std::vector<std::uint8_t>(data.bytes, data.bytes + data.size);
}

// A still lossless WebP.
inline std::vector<std::uint8_t> write_still_webp(const cv::Mat& bgra) {
  std::uint8_t* output = nullptr;
  const std::size_t size = WebPEncodeLosslessBGRA(bgra.data, bgra.cols, bgra.rows, static_cast<int>(bgra.step), &output);
  // Takes ownership before the size test, so the buffer is released on both paths.
  const std::unique_ptr<std::uint8_t, decltype(&WebPFree)> owned(output, &WebPFree);
  if (size == 0) throw std::runtime_error("WebPEncodeLosslessBGRA");
  return std::vector<std::uint8_t>(output, output + size);
}

}  // namespace vistrel::testing
