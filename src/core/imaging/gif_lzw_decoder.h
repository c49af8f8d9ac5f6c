// LZW decoding of GIF image data whose minimum code size is above 8 (9 to
// 11). giflib refuses such images; other readers take them, and encoders in
// the wild write them, so they are decoded here. Pixel indices then reach
// up to 2047; those beyond the colour map are drawn black like any other.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/imaging/byte_source.h"

namespace vistrel {

// The minimum code sizes this decoder is for: codes never grow beyond 12
// bits, so 11 is the largest that leaves room for a table.
inline constexpr int GIF_WIDE_CODE_SIZE_MIN = 9;
inline constexpr int GIF_WIDE_CODE_SIZE_MAX = 11;

class GifLzwDecoder {
 public:
  // `source` stands just after the minimum code size byte, at the image's
  // first data sub-block.
  GifLzwDecoder(ByteSource& source, int minimum_code_size);

  // Fills `pixels` with the next pixel indices, in stored order; false when
  // the data ends or breaks before they are all there.
  bool read(std::span<std::uint16_t> pixels);

 private:
  static constexpr int MAX_CODES = 4096;  // 12-bit codes

  void reset_table();
  bool next_code(int& code);
  bool next_byte(std::uint8_t& byte);

  ByteSource& source_;
  int minimum_code_size_;
  int clear_code_;
  int end_code_;
  int code_width_ = 0;
  int next_free_ = 0;
  int previous_ = -1;  // the last data code, -1 right after a clear code
  std::array<std::uint16_t, MAX_CODES> prefix_{};
  std::array<std::uint16_t, MAX_CODES> suffix_{};
  std::vector<std::uint16_t> string_;  // the last code's pixels, in order
  std::size_t string_at_ = 0;          // how many of them were handed out
  std::uint32_t bits_ = 0;
  int bit_count_ = 0;
  std::array<std::uint8_t, 255> block_{};
  std::size_t block_size_ = 0;
  std::size_t block_at_ = 0;
  bool data_ended_ = false;
};

// Moves `source` past a run of data sub-blocks and its terminator; false
// when the file ends inside it.
bool skip_gif_sub_blocks(ByteSource& source);

}  // namespace vistrel
