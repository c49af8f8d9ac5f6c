#include "core/imaging/palette_remap.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace vistrel {
namespace {

// Nearest palette colour through a grid of 32 x 32 x 32 cells: a cell keeps
// the palette entries that can be nearest to some colour inside it (those
// whose distance to the cell is at most the smallest farthest distance of
// any entry), found the first time a colour of the cell is asked for. Most
// cells keep a handful, so a pixel costs a few distances instead of one per
// palette entry, and the answer is the exact nearest.
class NearestColour {
 public:
  explicit NearestColour(const std::vector<Rgb>& palette) : cell_start_(CELLS, -1) {
    for (const Rgb& c : palette) entries_.push_back({c.red, c.green, c.blue});
    candidates_.reserve(8 * 1024);
  }

  int nearest(int r, int g, int b) {
    const int cell = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    if (cell_start_[cell] < 0) fill(cell, r & ~7, g & ~7, b & ~7);
    const int start = cell_start_[cell];
    const int count = candidates_[static_cast<std::size_t>(start)];
    int best = candidates_[static_cast<std::size_t>(start) + 1];
    int best_distance = INT_MAX;
    for (int i = 1; i <= count; ++i) {
      const int index = candidates_[static_cast<std::size_t>(start + i)];
      const Entry& e = entries_[static_cast<std::size_t>(index)];
      const int d = square(r - e.r) + square(g - e.g) + square(b - e.b);
      if (d < best_distance) {
        best_distance = d;
        best = index;
      }
    }
    return best;
  }

 private:
  static constexpr int CELLS = 32 * 32 * 32;
  struct Entry {
    int r, g, b;
  };
  static int square(int v) { return v * v; }
  static int nearest_gap(int v, int low) { return v < low ? low - v : (v > low + 7 ? v - low - 7 : 0); }
  static int farthest_gap(int v, int low) { return std::max(std::abs(v - low), std::abs(v - low - 7)); }

  void fill(int cell, int r0, int g0, int b0) {
    int threshold = INT_MAX;
    for (const Entry& e : entries_)
      threshold = std::min(threshold, square(farthest_gap(e.r, r0)) + square(farthest_gap(e.g, g0)) +
                                          square(farthest_gap(e.b, b0)));
    cell_start_[cell] = static_cast<int>(candidates_.size());
    candidates_.push_back(0);
    const std::size_t count_at = candidates_.size() - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      if (square(nearest_gap(e.r, r0)) + square(nearest_gap(e.g, g0)) + square(nearest_gap(e.b, b0)) <= threshold) {
        candidates_.push_back(static_cast<std::uint16_t>(i));
        ++candidates_[count_at];
      }
    }
  }

  std::vector<Entry> entries_;
  std::vector<int> cell_start_;
  std::vector<std::uint16_t> candidates_;  // per filled cell: the count, then the entries
};

}  // namespace

std::vector<std::uint8_t> remap_to_palette(const cv::Mat& rgba, const std::vector<Rgb>& palette, float level,
                                           const cv::Mat& holes) {
  if (rgba.type() != CV_8UC4) throw std::invalid_argument("remap needs an 8-bit RGBA picture");
  if (!holes.empty() && (holes.type() != CV_8U || holes.size() != rgba.size()))
    throw std::invalid_argument("holes do not match the picture");
  if (palette.empty() || palette.size() > 256) throw std::invalid_argument("remap needs 1 to 256 colours");
  const int width = rgba.cols;
  const int height = rgba.rows;
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  NearestColour nearest(palette);
  // Errors are kept in sixteenths, as Floyd–Steinberg spreads them, and
  // applied at `level` (in 1/256) when their pixel is drawn. One spare
  // column on each side takes what spills over the edges.
  const int strength = static_cast<int>(std::clamp(level, 0.0f, 1.0f) * 256.0f + 0.5f);
  std::vector<int> current(3 * static_cast<std::size_t>(width + 2), 0);
  std::vector<int> next(current.size(), 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = rgba.ptr<std::uint8_t>(y);
    const std::uint8_t* hole = holes.empty() ? nullptr : holes.ptr<std::uint8_t>(y);
    std::uint8_t* out = indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    std::fill(next.begin(), next.end(), 0);
    const bool leftwards = (y & 1) != 0;
    const int ahead = leftwards ? -3 : 3;
    for (int step = 0; step < width; ++step) {
      const int x = leftwards ? width - 1 - step : step;
      if (hole && hole[x]) {
        out[x] = 0;
        continue;
      }
      int* error = &current[3 * static_cast<std::size_t>(x + 1)];
      int* below = &next[3 * static_cast<std::size_t>(x + 1)];
      int wanted[3];
      for (int c = 0; c < 3; ++c)
        wanted[c] = std::clamp(row[4 * x + c] + ((error[c] * strength + (1 << 11)) >> 12), 0, 255);
      const int index = nearest.nearest(wanted[0], wanted[1], wanted[2]);
      out[x] = static_cast<std::uint8_t>(index);
      const Rgb& drawn = palette[static_cast<std::size_t>(index)];
      const int missed[3] = {wanted[0] - drawn.red, wanted[1] - drawn.green, wanted[2] - drawn.blue};
      for (int c = 0; c < 3; ++c) {
        error[ahead + c] += 7 * missed[c];
        below[-ahead + c] += 3 * missed[c];
        below[c] += 5 * missed[c];
        below[ahead + c] += missed[c];
      }
    }
    std::swap(current, next);
  }
  return indices;
}

}  // namespace vistrel
