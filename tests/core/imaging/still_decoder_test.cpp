// The still decoder gives exactly the pixels OpenCV's imdecode gives for
// every kind of PNG and JPEG (it replaces it for them so that the libraries'
// complaints stay off the console), and says why a file fails.
#include "core/imaging/still_decoder.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csetjmp>
#include <opencv2/imgcodecs.hpp>

#include "support/png_chunks.h"

namespace vistrel {
namespace {

using testing::PngLayout;

std::string encoded(const char* extension, const cv::Mat& image, const std::vector<int>& params = {}) {
  std::vector<unsigned char> bytes;
  // An empty `params` leaves the encoder at OpenCV's defaults.
  cv::imencode(extension, image, bytes, params);
  return std::string(bytes.begin(), bytes.end());
}

cv::Mat noise(cv::Size size, int type) {
  cv::Mat image(size, type);
  // The fixed seed gives the same pixels on each run. The upper bound is exclusive: 65536 lets a
  // 16-bit sample reach 65535, and 256 lets an 8-bit one reach 255.
  cv::RNG(11).fill(image, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
  return image;
}

// Rows of `width` samples of `bytes_per_pixel` bytes, each byte its own small pattern.
std::vector<std::string> pattern_rows(std::uint32_t width, std::uint32_t height, std::size_t bytes_per_row) {
  std::vector<std::string> rows(height);
  // The sum wraps at a byte: row 4, byte 25 gives 4 * 37 + 25 * 11 = 423, stored as 423 - 256 =
  // 167.
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::size_t i = 0; i < bytes_per_row; ++i) rows[y] += static_cast<char>((y * 37 + i * 11) & 0xFF);
  (void)width;
  return rows;
}

// A four-component (CMYK) JPEG, which OpenCV reads as BGR.
std::string cmyk_jpeg(int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates the output itself. `buffer` and `size` hold their final
  // values after jpeg_finish_compress, and jpeg_destroy_compress does not release that memory, so
  // it is copied and then freed below.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // The defaults, the stored colour space among them, follow from `in_color_space`, so that has to
  // be set first. CMYK input then stays at four components in the file.
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
  while (info.next_scanline < info.image_height) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>((info.next_scanline * 29 + i * 7) & 0xFF);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

TEST(StillDecoder, GivesThePixelsOpenCvGivesForEveryKindOfFile) {
  // The explicit length keeps the zero bytes, at which a plain literal would end. The 12 bytes are
  // four RGB entries, so a 2-bit index cannot miss the palette, while the 8-bit case spells out
  // its rows to stay within 0 to 3.
  const std::string rgb_palette = std::string("\xFF\0\0\0\xFF\0\0\0\xFF\x80\x80\x80", 12);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The last argument of pattern_rows is a row's bits rounded up to whole bytes: 13 samples take 2
  // bytes at 1 bit, 4 at 2 bits (26 bits) and 7 at 4 bits (52 bits), and 13 RGB pixels take 39.
  const Case cases[] = {
      {"PNG gray", encoded(".png", noise({33, 17}, CV_8UC1))},
      {"PNG BGR", encoded(".png", noise({33, 17}, CV_8UC3))},
      {"PNG BGRA", encoded(".png", noise({33, 17}, CV_8UC4))},
      {"PNG gray 16-bit", encoded(".png", noise({33, 17}, CV_16UC1))},
      {"PNG BGR 16-bit", encoded(".png", noise({33, 17}, CV_16UC3))},
      {"PNG BGRA 16-bit", encoded(".png", noise({33, 17}, CV_16UC4))},
      {"PNG gray 1-bit", testing::png_with({13, 5, 1, 0}, pattern_rows(13, 5, 2))},
      {"PNG gray 4-bit with tRNS", testing::png_with({13, 5, 4, 0}, pattern_rows(13, 5, 7), "", std::string("\0\x03", 2))},
      {"PNG gray and alpha", testing::png_with({13, 5, 8, 4}, pattern_rows(13, 5, 26))},
      {"PNG RGB with tRNS", testing::png_with({13, 5, 8, 2}, pattern_rows(13, 5, 39), "", std::string("\0\x25\0\x30\0\x3b", 6))},
      {"PNG palette", testing::png_with({13, 5, 2, 3}, pattern_rows(13, 5, 4), rgb_palette)},
      {"PNG palette with tRNS", testing::png_with({13, 5, 8, 3}, std::vector<std::string>(5, std::string("\0\1\2\3\0\1\2\3\0\1\2\3\0", 13)), rgb_palette, "\x00\x80")},
      {"PNG interlaced RGBA", testing::png_with({13, 11, 8, 6, true}, pattern_rows(13, 11, 52))},
      {"PNG interlaced gray 16-bit", testing::png_with({9, 10, 16, 0, true}, pattern_rows(9, 10, 18))},
      {"JPEG gray", encoded(".jpg", noise({33, 17}, CV_8UC1))},
      {"JPEG BGR", encoded(".jpg", noise({33, 17}, CV_8UC3), {cv::IMWRITE_JPEG_QUALITY, 80})},
      {"JPEG BGR progressive", encoded(".jpg", noise({33, 17}, CV_8UC3), {cv::IMWRITE_JPEG_PROGRESSIVE, 1})},
      {"JPEG CMYK", cmyk_jpeg(21, 9)},
      {"BMP, through OpenCV", encoded(".bmp", noise({33, 17}, CV_8UC3))},
      {"WebP, through OpenCV", encoded(".webp", noise({33, 17}, CV_8UC3), {cv::IMWRITE_WEBP_QUALITY, 101})},
      {"TIFF, through OpenCV", encoded(".tiff", noise({33, 17}, CV_8UC3))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    // IMREAD_UNCHANGED keeps alpha and 16-bit samples, so a decoder that dropped either would
    // differ in type below.
    const cv::Mat expected = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(expected.empty());
    const DecodedStill decoded = decode_still(bytes);
    ASSERT_FALSE(decoded.image.empty()) << decoded.error;
    EXPECT_EQ(decoded.image.type(), expected.type());
    ASSERT_EQ(decoded.image.size(), expected.size());
    // The infinity norm is the largest difference of a single channel value, so 0 means that the
    // images are equal. It needs images of one size, which is why the size is asserted before it.
    EXPECT_EQ(cv::norm(decoded.image, expected, cv::NORM_INF), 0.0);
  }
}

TEST(StillDecoder, SaysWhyAFileCannotBeDecoded) {
  const std::string png = encoded(".png", noise({8, 8}, CV_8UC3));
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  // Each cut is placed on purpose. The first 20 bytes of a PNG are the 8-byte signature, the
  // length and name of the header chunk (8) and the width (4), so the height is already gone. A
  // BMP has a 14-byte file header and then at least 40 bytes of image header, so 40 bytes end
  // inside the latter.
  const Case cases[] = {
      {"PNG cut inside its header", png.substr(0, 20), "PNG input buffer is incomplete"},
      // Refused from its header, before a gigabyte and more is set aside for it.
      {"PNG larger than any image read", testing::png_with({30000, 40000, 8, 0}, {}),
       "the image is too large (30000x40000)"},
      {"JPEG that is only its start", std::string("\xFF\xD8\xFF", 3), "JPEG datastream contains no image"},
      {"no image at all", "plain text", "not a PNG, JPEG, WebP, BMP or TIFF image"},
      // A damaged DICOM file ends the program inside OpenCV's decoder for
      // it (GDCM asserts): such content is never handed to it.
      {"DICOM", std::string(128, '\0') + "DICM" + std::string("\x02\0\x10\0UI", 6), "not a PNG, JPEG, WebP, BMP or TIFF image"},
      {"BMP cut short", encoded(".bmp", noise({33, 17}, CV_8UC3)).substr(0, 40), "damaged or not an image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedStill decoded = decode_still(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
    EXPECT_TRUE(decoded.image.empty());
    EXPECT_EQ(decoded.error, c.error);
  }
}

}  // namespace
}  // namespace vistrel
