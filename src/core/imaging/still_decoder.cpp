// PNG through libpng and JPEG through libjpeg, with our own error and
// warning handlers. Both libraries report a fatal error by longjmp: every
// function that calls setjmp below does its work on memory allocated by its
// caller and holds no C++ object of its own, so a jump skips no destructor,
// and the library's state is released by its owner afterwards.
#include "core/imaging/still_decoder.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <opencv2/imgcodecs.hpp>

#include "core/imaging/decoder_log.h"

namespace vistrel {
namespace {

// The sizes OpenCV's decoders refuse, so that a header cannot ask for more
// memory here than there.
constexpr std::uint64_t MAX_SIDE = 1u << 20;
constexpr std::uint64_t MAX_PIXELS = 1u << 30;

bool size_allowed(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE && width * height <= MAX_PIXELS;
}

std::string too_large(std::uint64_t width, std::uint64_t height) {
  return "the image is too large (" + std::to_string(width) + "x" + std::to_string(height) + ")";
}

bool starts_with(const std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> signature) {
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

// ---- PNG ----------------------------------------------------------------

struct PngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  char error[256] = {};
};

void png_on_error(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->error, sizeof source->error, "%s", message ? message : "libpng error");
  png_longjmp(png, 1);
}

void png_on_warning(png_structp, png_const_charp message) { log_decoder_warning("libpng", message); }

void png_on_read(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->at) png_error(png, "PNG input buffer is incomplete");
  std::memcpy(out, source->data + source->at, length);
  source->at += length;
}

struct PngHeader {
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  bool has_transparency = false;
};

// Owns libpng's state whatever became of the decoding.
struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool png_read_header(PngState& state, PngHeader& header) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_read_info(state.png, state.info);
  png_get_IHDR(state.png, state.info, &header.width, &header.height, &header.bit_depth, &header.color_type, nullptr,
               nullptr, nullptr);
  png_bytep alpha = nullptr;
  int alpha_count = 0;
  png_color_16p colour = nullptr;
  png_get_tRNS(state.png, state.info, &alpha, &alpha_count, &colour);
  header.has_transparency = alpha_count > 0;
  return true;
}

// Reads the pixels into `rows` as OpenCV lays them out for `channels`.
bool png_read_pixels(PngState& state, const PngHeader& header, int channels, png_bytep* rows) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  if (header.bit_depth == 16) png_set_swap(state.png);  // native order on little-endian machines
  if (channels < 4) png_set_strip_alpha(state.png);
  else png_set_tRNS_to_alpha(state.png);
  if (header.color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(state.png);
  if ((header.color_type & PNG_COLOR_MASK_COLOR) == 0 && header.bit_depth < 8) png_set_expand_gray_1_2_4_to_8(state.png);
  if ((header.color_type & PNG_COLOR_MASK_COLOR) && channels > 1) png_set_bgr(state.png);
  else if (channels > 1) png_set_gray_to_rgb(state.png);
  png_set_interlace_handling(state.png);
  png_read_update_info(state.png, state.info);
  png_read_image(state.png, rows);
  png_read_end(state.png, nullptr);
  return true;
}

DecodedStill decode_png(const std::vector<std::uint8_t>& bytes) {
  PngSource source{bytes.data(), bytes.size()};
  PngState state;
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, png_on_error, png_on_warning);
  if (state.png) state.info = png_create_info_struct(state.png);
  if (!state.png || !state.info) return {cv::Mat(), "out of memory"};
  png_set_read_fn(state.png, &source, png_on_read);
  // Text, profiles and other metadata do not change the pixels and are not
  // used: they are skipped unread. Read, each would be held whole, and
  // libpng only warns about a length past its limit, so a 100-byte file
  // whose text chunk declares 2 GB would have them set aside.
  static constexpr png_byte IGNORED[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0pCAL\0sCAL\0eXIf\0hIST\0tIME";
  png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, IGNORED, static_cast<int>(sizeof IGNORED / 5));

  PngHeader header;
  if (!png_read_header(state, header)) return {cv::Mat(), source.error};
  if (header.bit_depth != 16 && header.bit_depth > 8) return {cv::Mat(), "unsupported bit depth"};
  if (!size_allowed(header.width, header.height)) return {cv::Mat(), too_large(header.width, header.height)};
  int channels = 1;
  switch (header.color_type) {
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_PALETTE:
      channels = header.has_transparency ? 4 : 3;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
      channels = 4;
      break;
    default:
      channels = 1;
  }
  cv::Mat image(static_cast<int>(header.height), static_cast<int>(header.width),
                CV_MAKETYPE(header.bit_depth == 16 ? CV_16U : CV_8U, channels));
  std::vector<png_bytep> rows(header.height);
  for (int y = 0; y < image.rows; ++y) rows[static_cast<std::size_t>(y)] = image.ptr(y);
  if (!png_read_pixels(state, header, channels, rows.data())) return {cv::Mat(), source.error};
  return {std::move(image), {}};
}

// ---- JPEG ---------------------------------------------------------------

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

void jpeg_on_error(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (level -1) about data the decoder works round; like the library,
// only the first of a file is told. Trace messages (level 0 and up) are not.
void jpeg_on_message(j_common_ptr info, int level) {
  if (level >= 0) return;
  if (info->err->num_warnings++ > 0) return;
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
  log_decoder_warning("libjpeg", text);
}

struct JpegState {
  jpeg_decompress_struct info{};
  JpegErrors errors;
  bool created = false;
  ~JpegState() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

struct JpegHeader {
  JDIMENSION width = 0, height = 0;
  int components = 0;
};

bool jpeg_read_header_of(JpegState& state, const std::vector<std::uint8_t>& bytes, JpegHeader& header) {
  state.info.err = jpeg_std_error(&state.errors.manager);
  state.errors.manager.error_exit = jpeg_on_error;
  state.errors.manager.emit_message = jpeg_on_message;
  if (setjmp(state.errors.jump)) return false;
  jpeg_create_decompress(&state.info);
  state.created = true;
  jpeg_mem_src(&state.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&state.info, TRUE);
  header.width = state.info.image_width;
  header.height = state.info.image_height;
  header.components = state.info.num_components;
  return true;
}

// Reads the pixels into `image` (gray or BGR); four-component (CMYK) files
// go through `cmyk_row` and are converted as OpenCV converts them.
bool jpeg_read_pixels(JpegState& state, const JpegHeader& header, cv::Mat& image, std::uint8_t* cmyk_row) {
  if (setjmp(state.errors.jump)) return false;
  jpeg_decompress_struct& info = state.info;
  const bool cmyk = header.components == 4;
  if (cmyk) {
    info.out_color_space = JCS_CMYK;
    info.out_color_components = 4;
  } else if (image.channels() == 3) {
    info.out_color_space = JCS_EXT_BGR;
    info.out_color_components = 3;
  } else {
    info.out_color_space = JCS_GRAYSCALE;
    info.out_color_components = 1;
  }
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW row = cmyk ? cmyk_row : image.ptr(y);
    jpeg_read_scanlines(&info, &row, 1);
    if (!cmyk) continue;
    std::uint8_t* out = image.ptr(y);
    for (JDIMENSION x = 0; x < header.width; ++x, out += 3) {
      const int c = cmyk_row[4 * x], m = cmyk_row[4 * x + 1], yellow = cmyk_row[4 * x + 2], k = cmyk_row[4 * x + 3];
      out[2] = static_cast<std::uint8_t>(k - ((255 - c) * k >> 8));
      out[1] = static_cast<std::uint8_t>(k - ((255 - m) * k >> 8));
      out[0] = static_cast<std::uint8_t>(k - ((255 - yellow) * k >> 8));
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

DecodedStill decode_jpeg(const std::vector<std::uint8_t>& bytes) {
  JpegState state;
  JpegHeader header;
  if (!jpeg_read_header_of(state, bytes, header)) return {cv::Mat(), state.errors.message};
  if (!size_allowed(header.width, header.height)) return {cv::Mat(), too_large(header.width, header.height)};
  cv::Mat image(static_cast<int>(header.height), static_cast<int>(header.width), header.components > 1 ? CV_8UC3 : CV_8UC1);
  std::vector<std::uint8_t> cmyk_row(header.components == 4 ? 4 * static_cast<std::size_t>(header.width) : 0);
  if (!jpeg_read_pixels(state, header, image, cmyk_row.data())) return {cv::Mat(), state.errors.message};
  return {std::move(image), {}};
}

// What a file named .jpg or .png may really be and still be read: a WebP
// (browsers save them under the old names), a BMP or a TIFF. Every other
// decoder OpenCV carries stays out of reach of files from outside: the
// DICOM one, for one, ends the program on a damaged file (an assertion in
// GDCM), and OpenEXR, JPEG 2000, HDR and the like are no stills of ours.
bool read_by_opencv(const std::vector<std::uint8_t>& bytes) {
  const bool webp = bytes.size() >= 12 && starts_with(bytes, {'R', 'I', 'F', 'F'}) && bytes[8] == 'W' &&
                    bytes[9] == 'E' && bytes[10] == 'B' && bytes[11] == 'P';
  return webp || starts_with(bytes, {'B', 'M'}) || starts_with(bytes, {'I', 'I', 0x2A, 0}) ||
         starts_with(bytes, {'M', 'M', 0, 0x2A});
}

}  // namespace

DecodedStill decode_still(const std::vector<std::uint8_t>& bytes) {
  if (starts_with(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return decode_png(bytes);
  if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) return decode_jpeg(bytes);
  if (!read_by_opencv(bytes)) return {cv::Mat(), "not a PNG, JPEG, WebP, BMP or TIFF image"};
  DecodedStill decoded;
  try {
    decoded.image = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
  } catch (const cv::Exception& e) {
    decoded.error = e.what();
  }
  if (decoded.image.empty() && decoded.error.empty()) decoded.error = "damaged or not an image";
  return decoded;
}

}  // namespace vistrel
