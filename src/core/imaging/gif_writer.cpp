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
  ColourMap map(GifMakeMapObject(static_cast<int>(colours.size()), colours.data()));
  if (!map) throw GifWriteError("colour table of " + std::to_string(palette.size()) + " entries refused");
  return map;
}

bool same_palette(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue) return false;
  return true;
}

}  // namespace

int gif_delay_centiseconds(int duration_ms) {
  return std::max(1, static_cast<int>(std::nearbyint(duration_ms / 10.0)));
}

int GifAnimationWriter::write_bytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* self = static_cast<GifAnimationWriter*>(gif->UserData);
  if (size <= 0) return 0;
  if (!self->file_.write(reinterpret_cast<const char*>(data), size)) {
    self->write_failed_ = true;
    return 0;
  }
  self->bytes_written_ += static_cast<std::uint64_t>(size);
  return size;
}

GifAnimationWriter::GifAnimationWriter(const std::filesystem::path& path, cv::Size canvas) : canvas_(canvas) {
  if (canvas.width <= 0 || canvas.height <= 0 || canvas.width > 65535 || canvas.height > 65535)
    throw GifWriteError("canvas size out of GIF range");
  file_.open(path, std::ios::binary | std::ios::trunc);
  if (!file_) throw GifWriteError(std::string("cannot create ") + path_text(path) + ": " + std::strerror(errno));
  int error = 0;
  gif_.reset(EGifOpen(this, write_bytes, &error));
  if (!gif_) throw GifWriteError(std::string("giflib: ") + GifErrorString(error));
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
    global_palette_ = frame.palette;
    const ColourMap global = make_map(global_palette_);
    check(EGifPutScreenDesc(gif, canvas_.width, canvas_.height, 8, 0, global.get()), "screen descriptor");
    // NETSCAPE2.0 application block: loop count 0, played endlessly.
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop extension");
    check(EGifPutExtensionBlock(gif, sizeof application, application), "loop extension");
    check(EGifPutExtensionBlock(gif, sizeof loop, loop), "loop extension");
    check(EGifPutExtensionTrailer(gif), "loop extension");
    started_ = true;
  }
  const int delay = std::min(delay_cs, 65535);
  const GifByteType control[4] = {
      static_cast<GifByteType>((DISPOSE_BACKGROUND << 2) | (frame.transparent_index ? 1 : 0)),
      static_cast<GifByteType>(delay & 0xff), static_cast<GifByteType>(delay >> 8),
      static_cast<GifByteType>(frame.transparent_index.value_or(0))};
  check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control), "frame control");
  ColourMap local;
  if (!first && !same_palette(frame.palette, global_palette_)) local = make_map(frame.palette);
  check(EGifPutImageDesc(gif, 0, 0, canvas_.width, canvas_.height, false, local.get()), "image descriptor");
  check(EGifPutLine(gif, frame.indices.data(), static_cast<int>(frame.indices.size())), "image data");
}

void GifAnimationWriter::finish() {
  if (!started_) throw GifWriteError("no frame written");
  int error = 0;
  const int closed = EGifCloseFile(gif_.release(), &error);
  if (closed == GIF_ERROR)
    throw GifWriteError(write_failed_ ? std::string("trailer: ") + std::strerror(errno)
                                      : std::string("trailer: ") + GifErrorString(error));
  file_.close();
  if (!file_) throw GifWriteError(std::string("write: ") + std::strerror(errno));
}

}  // namespace vistrel
