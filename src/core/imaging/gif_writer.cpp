/*
 * Writes looping GIFs by two routes. GifAnimationWriter passes palette frames to giflib, which
 * compresses them and hands its output back through write_bytes. The other route splits the work:
 * compress_gif_frame runs giflib into memory and keeps only the image data, and GifFileAssembler
 * then writes the blocks around that data itself. Both writers expect add for each frame and then
 * one finish; the first add also writes the file header and sets the global table that later
 * palettes are compared with. The two byte-count functions give the sizes of the assembler's
 * blocks without writing anything.
 */
#include "core/imaging/gif_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "core/imaging/free_with.h"
#include "core/platform/paths.h"

namespace vistrel {
namespace {

using ColourMap = std::unique_ptr<ColorMapObject, FreeWith<GifFreeMapObject>>;

ColourMap make_map(const std::vector<Rgb>& palette) {
  std::vector<GifColorType> colours;
  colours.reserve(palette.size());
  for (const Rgb& c : palette) colours.push_back({c.red, c.green, c.blue});
  // GifMakeMapObject copies the colours, so the vector may go afterwards. It returns null for a
  // count that is not a power of two, which is why palettes must be padded or compacted to such a
  // size first.
  ColourMap map(GifMakeMapObject(static_cast<int>(colours.size()), colours.data()));
  if (!map) throw GifWriteError("colour table of " + std::to_string(palette.size()) + " entries refused");
  return map;
}

}  // namespace

int gif_delay_centiseconds(int duration_ms) {
  // With the default rounding mode 25 ms gives 2.5 and so 2, 35 ms gives 3.5 and so 4, and 4 ms
  // gives 0, which is raised to 1.
  return std::max(1, static_cast<int>(std::nearbyint(duration_ms / 10.0)));
}

// giflib's output callback. UserData is the `this` given to EGifOpen, so the writer must stay at
// one address. A count short of `size` tells giflib that the write failed.
int GifAnimationWriter::write_bytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* self = static_cast<GifAnimationWriter*>(gif->UserData);
  if (size <= 0) return 0;
  if (!self->file_.write(reinterpret_cast<const char*>(data), size)) {
    // Remembered so that check and finish report the system's error instead of giflib's general
    // one.
    self->write_failed_ = true;
    return 0;
  }
  self->bytes_written_ += static_cast<std::uint64_t>(size);
  return size;
}

GifAnimationWriter::GifAnimationWriter(const std::filesystem::path& path, cv::Size canvas) : canvas_(canvas) {
  // The screen descriptor stores width and height as 16-bit words.
  if (canvas.width <= 0 || canvas.height <= 0 || canvas.width > 65535 || canvas.height > 65535)
    throw GifWriteError("canvas size out of GIF range");
  file_.open(path, std::ios::binary | std::ios::trunc);
  if (!file_) throw GifWriteError(std::string("cannot create ") + path_text(path) + ": " + std::strerror(errno));
  int error = 0;
  gif_.reset(EGifOpen(this, write_bytes, &error));
  if (!gif_) throw GifWriteError(std::string("giflib: ") + GifErrorString(error));
  // Must come before the screen descriptor, since the version is part of the signature written
  // with it. The loop and control extensions belong to GIF89a.
  EGifSetGifVersion(gif_.get(), true);
}

GifAnimationWriter::~GifAnimationWriter() = default;

void GifAnimationWriter::check(int result, const char* what) const {
  if (result != GIF_ERROR) return;
  if (write_failed_) throw GifWriteError(std::string(what) + ": " + std::strerror(errno));
  throw GifWriteError(std::string(what) + ": " + GifErrorString(gif_->Error));
}

void GifAnimationWriter::add(PaletteFrame& frame, int delay_cs) {
  if (frame.size != canvas_ || frame.indices.size() != static_cast<std::size_t>(canvas_.area()))
    throw GifWriteError("frame size differs from the canvas");
  GifFileType* gif = gif_.get();
  const bool first = !started_;
  if (first) {
    // A copy, because the caller's frame need not outlive this call and later palettes are
    // compared with it.
    global_palette_ = frame.palette;
    const ColourMap global = make_map(global_palette_);
    check(EGifPutScreenDesc(gif, canvas_.width, canvas_.height, 8, 0, global.get()), "screen descriptor");
    // NETSCAPE2.0 application block: loop count 0, played endlessly.
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The sub-block's id 1, then the loop count as a 16-bit word, low byte first.
    static const GifByteType loop[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop extension");
    check(EGifPutExtensionBlock(gif, sizeof application, application), "loop extension");
    check(EGifPutExtensionBlock(gif, sizeof loop, loop), "loop extension");
    check(EGifPutExtensionTrailer(gif), "loop extension");
    started_ = true;
  }
  // The delay field has 16 bits; a longer delay would wrap round to a short one, so it is capped
  // at 65535.
  const int delay = std::min(delay_cs, 65535);
  // Packed fields, delay with its low byte first, transparent index. With a transparent index the
  // first byte is (2 << 2) | 1 = 9, without one it is 8; a delay of 300 is stored as 44, 1.
  const GifByteType control[4] = {
      static_cast<GifByteType>((DISPOSE_BACKGROUND << 2) | (frame.transparent_index ? 1 : 0)),
      static_cast<GifByteType>(delay & 0xff), static_cast<GifByteType>(delay >> 8),
      static_cast<GifByteType>(frame.transparent_index.value_or(0))};
  check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control), "frame control");
  ColourMap local;
  // A null map writes no local table, so the viewer falls back to the global one. That works only
  // because the palettes are equal entry for entry, which keeps the indices valid.
  if (!first && frame.palette != global_palette_) local = make_map(frame.palette);
  check(EGifPutImageDesc(gif, 0, 0, canvas_.width, canvas_.height, false, local.get()), "image descriptor");
  // The whole frame goes in as one line. giflib counts the pixels down from the descriptor's area
  // and ends the LZW data when none are left, hence the size check at the top.
  check(EGifPutLine(gif, frame.indices.data(), static_cast<int>(frame.indices.size())), "image data");
}

void GifAnimationWriter::finish() {
  if (!started_) throw GifWriteError("no frame written");
  int error = 0;
  // The handle leaves gif_ before it is closed, so the destructor does not close it again. Neither
  // add nor finish may be called after this.
  const int closed = EGifCloseFile(gif_.release(), &error);
  if (closed == GIF_ERROR)
    throw GifWriteError(write_failed_ ? std::string("trailer: ") + std::strerror(errno)
                                      : std::string("trailer: ") + GifErrorString(error));
  // Closing flushes what the stream still buffers, so a full disk may show up only here.
  file_.close();
  if (!file_) throw GifWriteError(std::string("write: ") + std::strerror(errno));
}

}  // namespace vistrel

namespace vistrel {
namespace {

constexpr std::uint64_t SIGNATURE_AND_SCREEN_BYTES = 6 + 7;
// Introducer and label (2), length and application name (1 + 11), length and loop data (1 + 3),
// terminator (1). These constants must match the blocks that GifFileAssembler writes.
constexpr std::uint64_t LOOP_BLOCK_BYTES = 19;
constexpr std::uint64_t TRAILER_BYTES = 1;
constexpr std::uint64_t CONTROL_BLOCK_BYTES = 8;
constexpr std::uint64_t IMAGE_DESCRIPTOR_BYTES = 10;

// log2 of a power-of-two table size, at least 1, as giflib writes it.
int table_bits(std::size_t entries) {
  // 2 entries give 1, 16 give 4 and 256 give 8. The packed fields store this value less one.
  int bits = 1;
  while ((std::size_t{1} << bits) < entries) ++bits;
  return bits;
}

// Collects giflib's output in memory; UserData points to the sink, which must outlive the handle.
struct MemorySink {
  std::vector<std::uint8_t> bytes;
  static int write(GifFileType* gif, const GifByteType* data, int size) {
    if (size <= 0) return 0;
    auto* self = static_cast<MemorySink*>(gif->UserData);
    self->bytes.insert(self->bytes.end(), data, data + size);
    return size;
  }
};

}  // namespace

EncodedGifFrame compress_gif_frame(PaletteFrame& frame) {
  if (frame.indices.size() != static_cast<std::size_t>(frame.size.area()))
    throw GifWriteError("frame indices do not match its size");
  // Declared before the handle and so destroyed after it: closing the handle still writes the
  // trailer into the sink.
  MemorySink sink;
  int error = 0;
  struct Close {
    void operator()(GifFileType* gif) const {
      int e = 0;
      EGifCloseFile(gif, &e);
    }
  };
  std::unique_ptr<GifFileType, Close> gif(EGifOpen(&sink, MemorySink::write, &error));
  if (!gif) throw GifWriteError(std::string("giflib: ") + GifErrorString(error));
  const auto fail = [&](const char* what) { return GifWriteError(std::string(what) + ": " + GifErrorString(gif->Error)); };
  // The frame's table as the screen's: giflib takes the code size from it,
  // as it does from a local table of the same size in a whole file.
  const ColourMap table = make_map(frame.palette);
  if (EGifPutScreenDesc(gif.get(), frame.size.width, frame.size.height, 8, 0, table.get()) == GIF_ERROR)
    throw fail("screen descriptor");
  // Without a local table the descriptor takes exactly 10 bytes, so the data starts right after it
  // with the code size byte. With 256 colours that is 13 + 768 + 10 = 791.
  const std::size_t image_start = sink.bytes.size() + IMAGE_DESCRIPTOR_BYTES;
  if (EGifPutImageDesc(gif.get(), 0, 0, frame.size.width, frame.size.height, false, nullptr) == GIF_ERROR)
    throw fail("image descriptor");
  if (EGifPutLine(gif.get(), frame.indices.data(), static_cast<int>(frame.indices.size())) == GIF_ERROR)
    throw fail("image data");
  EncodedGifFrame encoded;
  encoded.size = frame.size;
  encoded.palette = frame.palette;
  encoded.transparent_index = frame.transparent_index;
  // Copied while the handle is still open, so the trailer written on closing is not part of the
  // data.
  encoded.data.assign(sink.bytes.begin() + static_cast<std::ptrdiff_t>(image_start), sink.bytes.end());
  return encoded;
}

std::uint64_t gif_file_overhead_bytes(std::size_t first_palette_entries) {
  return SIGNATURE_AND_SCREEN_BYTES + 3 * first_palette_entries + LOOP_BLOCK_BYTES + TRAILER_BYTES;
}

// For example, 100 data bytes with a 16-entry local table take 8 + 10 + 48 + 100 = 166 bytes.
std::uint64_t gif_frame_record_bytes(std::size_t data_bytes, std::size_t local_table_entries) {
  return CONTROL_BLOCK_BYTES + IMAGE_DESCRIPTOR_BYTES + 3 * local_table_entries + data_bytes;
}

GifFileAssembler::GifFileAssembler(const std::filesystem::path& path, cv::Size canvas) : canvas_(canvas), path_(path) {
  if (canvas.width <= 0 || canvas.height <= 0 || canvas.width > 65535 || canvas.height > 65535)
    throw GifWriteError("canvas size out of GIF range");
  file_.open(path, std::ios::binary | std::ios::trunc);
  if (!file_) throw GifWriteError(std::string("cannot create ") + path_text(path) + ": " + std::strerror(errno));
}

void GifFileAssembler::put(const std::uint8_t* data, std::size_t size) {
  if (!file_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)))
    throw GifWriteError(std::string("write: ") + std::strerror(errno));
  // Reached only when the stream took the bytes, as a failed write throws first.
  bytes_written_ += size;
}

void GifFileAssembler::put(std::initializer_list<std::uint8_t> bytes) { put(bytes.begin(), bytes.size()); }

// Low byte first, as GIF stores its words: 300 becomes 0x2C, 0x01.
void GifFileAssembler::put_word(int value) {
  put({static_cast<std::uint8_t>(value & 0xff), static_cast<std::uint8_t>((value >> 8) & 0xff)});
}

// Writes the entries without padding. The size declared in the packed field is a power of two, so
// the palette must have exactly that many entries or a reader would lose its place; make_map
// ensures this for frames from compress_gif_frame.
void GifFileAssembler::put_table(const std::vector<Rgb>& palette) {
  std::vector<std::uint8_t> table;
  table.reserve(3 * palette.size());
  for (const Rgb& c : palette) table.insert(table.end(), {c.red, c.green, c.blue});
  put(table.data(), table.size());
}

void GifFileAssembler::add(const EncodedGifFrame& frame, int delay_cs) {
  // The origin must lie inside the canvas and the rectangle must end within it; contains leaves
  // out the right and bottom edges.
  if (!cv::Rect({0, 0}, canvas_).contains(frame.origin) || frame.origin.x + frame.size.width > canvas_.width ||
      frame.origin.y + frame.size.height > canvas_.height || frame.size.empty())
    throw GifWriteError("frame lies outside the canvas");
  const bool first = !started_;
  if (first) {
    global_palette_ = frame.palette;
    static const std::uint8_t signature[] = {'G', 'I', 'F', '8', '9', 'a'};
    put(signature, sizeof signature);
    put_word(canvas_.width);
    put_word(canvas_.height);
    // Global table present, colour resolution 8 bits, unsorted.
    put({static_cast<std::uint8_t>(0x80 | (7 << 4) | (table_bits(global_palette_.size()) - 1)), 0, 0});
    put_table(global_palette_);
    static const std::uint8_t loop[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                        'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
    put(loop, sizeof loop);
    started_ = true;
  }
  const int delay = std::min(delay_cs, 65535);
  put({0x21, 0xF9, 4, static_cast<std::uint8_t>((frame.disposal << 2) | (frame.transparent_index ? 1 : 0)),
       static_cast<std::uint8_t>(delay & 0xff), static_cast<std::uint8_t>(delay >> 8),
       static_cast<std::uint8_t>(frame.transparent_index.value_or(0)), 0});
  // Equal palettes also have equal sizes, so the code size already fixed in the compressed data
  // suits the global table too.
  const bool local = !first && frame.palette != global_palette_;
  put({0x2C});
  put_word(frame.origin.x);
  put_word(frame.origin.y);
  put_word(frame.size.width);
  put_word(frame.size.height);
  // The top bit announces a local table and the low three bits give its size: 16 entries give 0x80
  // | 3 = 0x83. The interlace bit stays 0, as the rows were compressed top-down.
  put({static_cast<std::uint8_t>(local ? 0x80 | (table_bits(frame.palette.size()) - 1) : 0)});
  if (local) put_table(frame.palette);
  // The data brings its own code size byte and block terminator, so the next record can follow
  // directly.
  put(frame.data.data(), frame.data.size());
}

void GifFileAssembler::finish() {
  if (!started_) throw GifWriteError("no frame written");
  put({0x3B});
  file_.close();
  if (!file_) throw GifWriteError(std::string("write: ") + std::strerror(errno));
}

}  // namespace vistrel
