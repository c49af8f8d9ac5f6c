// PNG files taken apart and put together chunk by chunk, for tests that need
// a damaged file or a kind OpenCV does not write (palettes, low bit depths,
// interlacing). Image data goes into stored (uncompressed) deflate blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::testing {

// A chunk: a 4-byte length, a 4-byte type, the data and a CRC-32 of type
// and data (written wrong when `bad_crc`).
struct PngChunk {
  std::string type;
  std::string data;
  bool bad_crc = false;
};

inline std::uint32_t png_crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

inline std::vector<PngChunk> png_chunks(const std::string& file) {
  std::vector<PngChunk> chunks;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = (std::uint32_t(std::uint8_t(file[at])) << 24) |
                                 (std::uint32_t(std::uint8_t(file[at + 1])) << 16) |
                                 (std::uint32_t(std::uint8_t(file[at + 2])) << 8) | std::uint8_t(file[at + 3]);
    chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

inline std::string png_file(const std::vector<PngChunk>& chunks) {
  std::string file = "\x89PNG\r\n\x1a\n";
  for (const PngChunk& chunk : chunks) {
    const std::string body = chunk.type + chunk.data;
    file += be32(static_cast<std::uint32_t>(chunk.data.size())) + body + be32(png_crc32(body) ^ (chunk.bad_crc ? 1u : 0u));
  }
  return file;
}

// A zlib stream of `data` in stored blocks.
inline std::string zlib_stored(const std::string& data) {
  std::string out = "\x78\x01";
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
    const bool last = at + n == data.size();
    out += static_cast<char>(last ? 1 : 0);
    out += {char(n & 0xFF), char(n >> 8), char(~n & 0xFF), char((~n >> 8) & 0xFF)};
    out += data.substr(at, n);
    at += n;
  } while (at < data.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return out + be32((b << 16) | a);
}

struct PngLayout {
  std::uint32_t width = 0, height = 0;
  int bit_depth = 8;
  int color_type = 0;  // 0 gray, 2 RGB, 3 palette, 4 gray and alpha, 6 RGBA
  bool interlaced = false;
};

// A PNG of `rows` (each the packed samples of one row, without a filter
// byte), with PLTE and tRNS when given. Interlaced files take their rows
// from `rows` by Adam7's passes, for bit depths of 8 and above.
inline std::string png_with(const PngLayout& layout, const std::vector<std::string>& rows,
                            const std::string& palette = "", const std::string& transparency = "") {
  const std::string ihdr = be32(layout.width) + be32(layout.height) + char(layout.bit_depth) + char(layout.color_type) +
                           std::string("\0\0", 2) + char(layout.interlaced ? 1 : 0);
  std::string raw;
  if (!layout.interlaced) {
    for (const std::string& row : rows) raw += '\0' + row;
  } else {
    const std::size_t pixel_bytes = rows.empty() || layout.width == 0 ? 0 : rows[0].size() / layout.width;
    static constexpr int PASSES[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& pass : PASSES) {
      for (std::uint32_t y = pass[1]; y < layout.height; y += pass[3]) {
        std::string row;
        for (std::uint32_t x = pass[0]; x < layout.width; x += pass[2]) row += rows[y].substr(x * pixel_bytes, pixel_bytes);
        if (!row.empty()) raw += '\0' + row;
      }
    }
  }
  std::vector<PngChunk> chunks{{"IHDR", ihdr}};
  if (!palette.empty()) chunks.push_back({"PLTE", palette});
  if (!transparency.empty()) chunks.push_back({"tRNS", transparency});
  chunks.push_back({"IDAT", zlib_stored(raw)});
  chunks.push_back({"IEND", ""});
  return png_file(chunks);
}

}  // namespace vistrel::testing
