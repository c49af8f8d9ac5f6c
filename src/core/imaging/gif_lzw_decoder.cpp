/*
 * Turns GIF image data into pixel indices on demand. `read` pulls codes from `next_code`, which
 * gathers bits from the bytes `next_byte` takes out of the sub-blocks, and expands each code
 * through the prefix and suffix tables. All state outlives a call, so an image can be read in
 * pieces of any length. While `read` succeeds, the source stands at a sub-block's length byte,
 * where `skip_gif_sub_blocks` can take over.
 */
#include "core/imaging/gif_lzw_decoder.h"

#include <algorithm>

namespace vistrel {

GifLzwDecoder::GifLzwDecoder(ByteSource& source, int minimum_code_size)
    : source_(source),
      minimum_code_size_(minimum_code_size),
      clear_code_(1 << minimum_code_size),
      end_code_(clear_code_ + 1) {
  string_.reserve(MAX_CODES);
  reset_table();
}

// Old table entries may stay: codes above `next_free_` are refused, and the one equal to it is
// built from `previous_`. A minimum size of 9 gives clear code 512, end code 513, first free entry
// 514 and 10-bit codes.
void GifLzwDecoder::reset_table() {
  code_width_ = minimum_code_size_ + 1;
  next_free_ = end_code_ + 1;
  previous_ = -1;
}

bool GifLzwDecoder::next_byte(std::uint8_t& byte) {
  if (block_at_ == block_size_) {
    std::uint8_t length = 0;
    if (data_ended_ || source_.read(&length, 1) != 1 || length == 0 || source_.read(block_.data(), length) != length) {
      data_ended_ = true;
      return false;
    }
    block_size_ = length;
    block_at_ = 0;
  }
  byte = block_[block_at_++];
  return true;
}

// Codes are packed least significant bit first across the sub-blocks.
bool GifLzwDecoder::next_code(int& code) {
  while (bit_count_ < code_width_) {
    std::uint8_t byte = 0;
    if (!next_byte(byte)) return false;
    bits_ |= static_cast<std::uint32_t>(byte) << bit_count_;
    bit_count_ += 8;
  }
  code = static_cast<int>(bits_ & ((1u << code_width_) - 1));
  bits_ >>= code_width_;
  bit_count_ -= code_width_;
  return true;
}

bool GifLzwDecoder::read(std::span<std::uint16_t> pixels) {
  std::size_t filled = 0;
  while (filled < pixels.size()) {
    if (string_at_ < string_.size()) {
      const std::size_t n = std::min(pixels.size() - filled, string_.size() - string_at_);
      std::copy_n(string_.begin() + static_cast<std::ptrdiff_t>(string_at_), n,
                  pixels.begin() + static_cast<std::ptrdiff_t>(filled));
      string_at_ += n;
      filled += n;
      continue;
    }
    int code = 0;
    if (!next_code(code) || code == end_code_) return false;
    if (code == clear_code_) {
      reset_table();
      continue;
    }
    string_.clear();
    string_at_ = 0;
    if (previous_ < 0) {
      // The first code after a clear code starts a string of its own.
      if (code > clear_code_) return false;
      string_.push_back(static_cast<std::uint16_t>(code));
      previous_ = code;
      continue;
    }
    // A code not yet in the table can only be the one about to be added:
    // the previous string followed by its own first pixel.
    const bool next_entry = code == next_free_;
    if (code > next_free_ || (next_entry && next_free_ == MAX_CODES)) return false;
    int walk = next_entry ? previous_ : code;
    // Each prefix is a smaller code than its entry, so the walk ends at a plain pixel; it yields
    // the string backwards.
    while (walk > end_code_) {
      string_.push_back(suffix_[static_cast<std::size_t>(walk)]);
      walk = prefix_[static_cast<std::size_t>(walk)];
    }
    string_.push_back(static_cast<std::uint16_t>(walk));
    std::reverse(string_.begin(), string_.end());
    const std::uint16_t first = string_.front();
    // With 5 as the previous code, 514 arriving while entry 514 is still free gives 5, 5.
    if (next_entry) string_.push_back(first);
    // A full table stays as it is until the next clear code.
    if (next_free_ < MAX_CODES) {
      prefix_[static_cast<std::size_t>(next_free_)] = static_cast<std::uint16_t>(previous_);
      suffix_[static_cast<std::size_t>(next_free_)] = first;
      ++next_free_;
      // The next code may already equal `next_free_`: once entry 1023 is filled that is 1024,
      // which needs 11 bits.
      if (next_free_ == (1 << code_width_) && code_width_ < 12) ++code_width_;
    }
    previous_ = code;
  }
  return true;
}

bool skip_gif_sub_blocks(ByteSource& source) {
  for (;;) {
    std::uint8_t length = 0;
    if (source.read(&length, 1) != 1) return false;
    if (length == 0) return true;
    // A block ending exactly at the end of the file passes here, and the next length read then
    // fails.
    const std::uint64_t after = source.position() + length;
    if (after > source.size()) return false;
    source.seek(after);
  }
}

}  // namespace vistrel
