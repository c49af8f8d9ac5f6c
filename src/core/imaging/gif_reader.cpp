// GIF frames over giflib's record-level API. giflib parses the blocks and
// decodes LZW; which pixels end up on the canvas is decided here:
//
// - the canvas starts fully transparent;
// - a frame draws its pixels inside its rectangle, clipped to the logical
//   screen, except those equal to its transparency index;
// - before the next frame, the frame is disposed of by its disposal method:
//   2 restores its rectangle to transparent when the frame uses transparency
//   and otherwise to the background colour (transparent when the background
//   index is not in the global colour map); 3 restores what was there before
//   it was drawn (transparent for the first frame); 0, 1 and the undefined
//   4 to 7 leave it in place;
// - a frame uses its local colour map, else the global one, else black and
//   white; an index that its map does not hold is drawn black.
//
// Opening the file walks its blocks once without decoding any pixels and
// keeps, per frame, where its image descriptor starts and its control
// values, so that a frame can be decoded again later from that position.
//
// giflib refuses image data whose LZW minimum code size is above 8; such
// frames (which other readers take) are decoded by our own decoder.
#include "core/imaging/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>

#include "core/imaging/gif_lzw_decoder.h"

namespace vistrel {
namespace {

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

int read_from_source(GifFileType* gif, GifByteType* out, int size) {
  if (size <= 0) return 0;
  return static_cast<int>(static_cast<ByteSource*>(gif->UserData)->read(out, static_cast<std::size_t>(size)));
}

std::string gif_error_text(int code) {
  const char* text = GifErrorString(code);
  return text ? std::string(text) : "GIF error " + std::to_string(code);
}

// giflib appends every image descriptor it reads to SavedImages, local
// colour map included; drop them at once so that memory stays flat however
// many frames the file has.
void forget_saved_images(GifFileType* gif) {
  GifFreeSavedImages(gif);
  gif->ImageCount = 0;  // GifFreeSavedImages leaves the count, which the next append would index with
}

// What an index that the colour map does not hold is drawn as.
const cv::Vec4b BLACK(0, 0, 0, 255);

struct GifFrame {
  std::uint64_t descriptor_offset = 0;  // position of the ',' that starts the image descriptor
  int left = 0, top = 0, width = 0, height = 0;
  int disposal = 0;
  int transparent_index = -1;
  std::optional<int> duration_ms;
  // A minimum code size above 8, which giflib refuses, and where the
  // frame's data sub-blocks start; 0 for every other frame.
  int wide_code_size = 0;
  std::uint64_t wide_data_offset = 0;
};

// The LZW minimum code size of an image whose descriptor giflib has just
// read and then refused, and the position of the data after it; nothing
// when giflib refused it for another reason.
std::optional<std::pair<int, std::uint64_t>> wide_code_size(GifFileType* gif, ByteSource& source,
                                                           std::uint64_t descriptor_offset) {
  // ',' and nine bytes of descriptor, then the local colour map, then the code size.
  constexpr std::uint64_t DESCRIPTOR_BYTES = 10;
  const ColorMapObject* local = gif->Image.ColorMap;
  const std::uint64_t at = descriptor_offset + DESCRIPTOR_BYTES + (local ? 3ULL * local->ColorCount : 0);
  std::uint8_t code_size = 0;
  source.seek(at);
  if (source.read(&code_size, 1) != 1 || code_size < GIF_WIDE_CODE_SIZE_MIN || code_size > GIF_WIDE_CODE_SIZE_MAX)
    return std::nullopt;
  return std::make_pair(static_cast<int>(code_size), at + 1);
}

struct GraphicControl {
  int disposal = 0;
  int transparent_index = -1;
  int duration_ms = 0;
};

class GifReader final : public AnimatedImageReader {
 public:
  GifReader(std::unique_ptr<ByteSource> source, GifHandle gif, std::vector<GifFrame> frames,
            std::vector<std::optional<int>> durations)
      : AnimatedImageReader(AnimatedImageFormat::gif, cv::Size(gif->SWidth, gif->SHeight), std::move(durations)),
        source_(std::move(source)),
        gif_(std::move(gif)),
        frames_(std::move(frames)) {
    background_ = cv::Vec4b(0, 0, 0, 0);
    const ColorMapObject* global = gif_->SColorMap;
    if (global && gif_->SBackGroundColor >= 0 && gif_->SBackGroundColor < global->ColorCount) {
      const GifColorType& c = global->Colors[gif_->SBackGroundColor];
      background_ = cv::Vec4b(c.Blue, c.Green, c.Red, 255);
    }
  }

 protected:
  void rewind() override {
    canvas_.setTo(cv::Scalar::all(0));
    saved_.release();
  }

  void decode_next(int index) override {
    if (index > 0) dispose(frames_[static_cast<std::size_t>(index - 1)]);
    const GifFrame& frame = frames_[static_cast<std::size_t>(index)];
    const cv::Rect visible = clip(frame);
    if (frame.disposal == DISPOSE_PREVIOUS && !visible.empty()) saved_ = canvas_(visible).clone();
    draw(frame);
  }

 private:
  cv::Rect clip(const GifFrame& f) const {
    return cv::Rect(f.left, f.top, f.width, f.height) & cv::Rect(0, 0, canvas_.cols, canvas_.rows);
  }

  void dispose(const GifFrame& previous) {
    const cv::Rect visible = clip(previous);
    if (visible.empty()) return;
    if (previous.disposal == DISPOSE_BACKGROUND) {
      canvas_(visible).setTo(previous.transparent_index >= 0 ? cv::Scalar::all(0) : cv::Scalar(background_));
    } else if (previous.disposal == DISPOSE_PREVIOUS && !saved_.empty()) {
      saved_.copyTo(canvas_(visible));
    }
    saved_.release();
  }

  std::array<cv::Vec4b, 256> palette_for_current_image() const {
    std::array<cv::Vec4b, 256> palette;
    palette.fill(BLACK);
    const ColorMapObject* map = gif_->Image.ColorMap ? gif_->Image.ColorMap : gif_->SColorMap;
    if (map) {
      const int count = std::clamp(map->ColorCount, 0, 256);
      for (int i = 0; i < count; ++i) {
        const GifColorType& c = map->Colors[i];
        palette[static_cast<std::size_t>(i)] = cv::Vec4b(c.Blue, c.Green, c.Red, 255);
      }
    } else {
      palette[1] = cv::Vec4b(255, 255, 255, 255);
    }
    return palette;
  }

  void draw(const GifFrame& frame) {
    GifFileType* gif = gif_.get();
    source_->seek(frame.descriptor_offset);
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    // giflib reads the descriptor of a wide-code frame whole, colour map
    // included, and only then refuses its code size.
    const bool described = DGifGetRecordType(gif, &type) != GIF_ERROR && type == IMAGE_DESC_RECORD_TYPE &&
                           DGifGetImageDesc(gif) != GIF_ERROR;
    forget_saved_images(gif);
    if (!described && frame.wide_code_size == 0) throw ImageReadError("damaged image descriptor");
    std::optional<GifLzwDecoder> wide;
    if (frame.wide_code_size) {
      source_->seek(frame.wide_data_offset);
      wide.emplace(*source_, frame.wide_code_size);
    }
    const auto palette = palette_for_current_image();
    const bool interlaced = gif->Image.Interlace;
    std::vector<GifPixelType> line(wide ? 0 : static_cast<std::size_t>(frame.width));
    std::vector<std::uint16_t> wide_line(wide ? static_cast<std::size_t>(frame.width) : 0);
    const int visible_right = std::min(frame.left + frame.width, canvas_.cols);

    // Interlaced images store every 8th row from 0, every 8th from 4, every
    // 4th from 2, then every 2nd from 1.
    static constexpr std::array<std::pair<int, int>, 4> PASSES{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
    int pass = 0;
    int row = 0;
    for (int n = 0; n < frame.height; ++n) {
      if (interlaced) {
        while (row >= frame.height) {
          ++pass;
          row = PASSES[static_cast<std::size_t>(pass)].first;
        }
      } else {
        row = n;
        // Rows are stored top-down: once below the canvas, the rest cannot show.
        if (frame.top + row >= canvas_.rows) break;
      }
      if (wide) {
        if (!wide->read(wide_line)) throw ImageReadError("damaged image data");
      } else if (DGifGetLine(gif, line.data(), frame.width) == GIF_ERROR) {
        throw ImageReadError("damaged image data (" + gif_error_text(gif->Error) + ")");
      }
      const int y = frame.top + row;
      if (y < canvas_.rows) {
        auto* out = canvas_.ptr<cv::Vec4b>(y);
        for (int x = frame.left; x < visible_right; ++x) {
          const auto at = static_cast<std::size_t>(x - frame.left);
          const int index = wide ? wide_line[at] : line[at];
          if (index == frame.transparent_index) continue;
          out[x] = index < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(index)] : BLACK;
        }
      }
      row += interlaced ? PASSES[static_cast<std::size_t>(pass)].second : 1;
    }
  }

  std::unique_ptr<ByteSource> source_;
  GifHandle gif_;
  std::vector<GifFrame> frames_;
  cv::Vec4b background_;
  cv::Mat saved_;  // what the current frame covered before it was drawn, for disposal 3
};

std::optional<GraphicControl> read_extension(GifFileType* gif, bool& damaged) {
  int code = 0;
  GifByteType* block = nullptr;
  std::optional<GraphicControl> control;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
    damaged = true;
    return control;
  }
  // block[0] is the block length; the control block holds packed fields, delay and transparent index.
  if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
    GraphicControl c;
    c.disposal = (block[1] >> 2) & 0x07;
    c.duration_ms = (block[2] | (block[3] << 8)) * 10;
    if (block[1] & 0x01) c.transparent_index = block[4];
    control = c;
  }
  while (block) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
      damaged = true;
      break;
    }
  }
  return control;
}

}  // namespace

std::unique_ptr<AnimatedImageReader> open_gif(std::unique_ptr<ByteSource> source) {
  source->seek(0);
  int error = 0;
  GifHandle gif(DGifOpen(source.get(), read_from_source, &error));
  if (!gif) throw ImageReadError("not a readable GIF (" + gif_error_text(error) + ")");
  check_pixel_limit("GIF canvas", gif->SWidth, gif->SHeight, MAX_ANIMATION_CANVAS_PIXELS);

  std::vector<GifFrame> frames;
  std::optional<GraphicControl> control;
  // Frames are listed up to the trailer, or up to the first damage: a file cut
  // short keeps the frames before the cut, and a frame whose data is cut
  // short is listed but fails when it is decoded.
  for (bool done = false; !done;) {
    const std::uint64_t offset = source->position();
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        const bool described = DGifGetImageDesc(gif.get()) != GIF_ERROR;
        forget_saved_images(gif.get());
        std::optional<std::pair<int, std::uint64_t>> wide;
        if (!described) {
          wide = wide_code_size(gif.get(), *source, offset);
          if (!wide) {
            done = true;
            break;
          }
        }
        const GifImageDesc& d = gif->Image;
        const std::string what = "GIF frame " + std::to_string(frames.size());
        check_pixel_limit(what.c_str(), d.Width, d.Height, MAX_ANIMATION_FRAME_PIXELS);
        if (frames.size() >= static_cast<std::size_t>(MAX_ANIMATION_FRAMES))
          throw ImageReadError("GIF has more than " + std::to_string(MAX_ANIMATION_FRAMES) + " frames");
        GifFrame frame;
        frame.descriptor_offset = offset;
        frame.left = d.Left;
        frame.top = d.Top;
        frame.width = d.Width;
        frame.height = d.Height;
        if (control) {
          frame.disposal = control->disposal;
          frame.transparent_index = control->transparent_index;
          frame.duration_ms = control->duration_ms;
        }
        if (wide) std::tie(frame.wide_code_size, frame.wide_data_offset) = *wide;
        frames.push_back(frame);
        control.reset();
        if (wide) {
          done = !skip_gif_sub_blocks(*source);
          break;
        }
        int code_size = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif.get(), &code_size, &block) == GIF_ERROR) {
          done = true;
          break;
        }
        while (block) {
          if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR) {
            done = true;
            break;
          }
        }
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        bool damaged = false;
        // A control block applies to the next image; a later one replaces it.
        if (auto c = read_extension(gif.get(), damaged)) control = c;
        done = damaged;
        break;
      }
      default:
        done = true;
        break;
    }
  }
  if (frames.empty()) throw ImageReadError("GIF holds no readable frame");

  std::vector<std::optional<int>> durations;
  durations.reserve(frames.size());
  for (const auto& f : frames) durations.push_back(f.duration_ms);
  return std::make_unique<GifReader>(std::move(source), std::move(gif), std::move(frames), std::move(durations));
}

}  // namespace vistrel
