#include "core/imaging/colour_count.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vistrel {

bool has_more_colours_than(const cv::Mat& picture, std::size_t limit, const cv::Mat& skip) {
  if (picture.depth() != CV_8U || (picture.channels() != 3 && picture.channels() != 4))
    throw std::invalid_argument("colours are counted on 8-bit pictures of three or four channels");
  // One bit per 24-bit colour, kept per thread and cleared word by word
  // after use: frames are counted side by side, many times a run.
  thread_local std::vector<std::uint64_t> seen(std::size_t{1} << 18);
  std::vector<std::uint32_t> set_words;
  const int step = picture.channels();
  std::size_t distinct = 0;
  bool more = false;
  for (int y = 0; y < picture.rows && !more; ++y) {
    const std::uint8_t* p = picture.ptr<std::uint8_t>(y);
    const std::uint8_t* skipped = skip.empty() ? nullptr : skip.ptr<std::uint8_t>(y);
    for (int x = 0; x < picture.cols; ++x, p += step) {
      if (skipped && skipped[x]) continue;
      const std::uint32_t colour = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
      std::uint64_t& word = seen[colour >> 6];
      const std::uint64_t bit = std::uint64_t{1} << (colour & 63);
      if (word & bit) continue;
      if (word == 0) set_words.push_back(colour >> 6);
      word |= bit;
      if (++distinct > limit) {
        more = true;
        break;
      }
    }
  }
  for (std::uint32_t w : set_words) seen[w] = 0;
  return more;
}

}  // namespace vistrel
