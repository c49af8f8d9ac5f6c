// Bar measurement per frame and the consensus over frames.
#include "core/analysis/letterbox_consensus.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace vistrel {

// Order matters because the tolerance ranges overlap. Medians of 0.12 at top and bottom match the
// 2.39:1 entry, only 0.01 away, before 2.35:1 is tried; 0.105 is too far from 0.13 and falls to
// 2.35:1. Bars of 0.015 count as no letterbox.
const std::array<LetterboxPattern, 5> LETTERBOX_PATTERNS{{
    {"No letterbox", {0.0, 0.0, 0.0, 0.0}},
    {"2.39:1 in 16:9", {0.13, 0.13, 0.0, 0.0}},
    {"2.35:1 in 16:9", {0.12, 0.12, 0.0, 0.0}},
    {"1.85:1 in 16:9", {0.02, 0.02, 0.0, 0.0}},
    {"4:3 in 16:9", {0.0, 0.0, 0.125, 0.125}},
}};

namespace {

constexpr double PATTERN_TOLERANCE = 0.02;
constexpr double BRIGHT_SHARE_LIMIT = 0.1;
constexpr double MARGIN_RATIO = 0.003;
// Kept below one half so that two opposite crops cannot meet: 0.49 on both sides still leaves 2%
// of the frame.
constexpr double MAX_FINAL_FRACTION = 0.49;
constexpr double MIN_FINAL_FRACTION = 0.001;

// Counts of each gray level in a set of pixels, enough for the shares, means
// and percentiles the bar test needs.
struct Histogram {
  std::array<std::int64_t, 256> counts{};
  std::int64_t total = 0;
  std::int64_t sum = 0;

  void add(std::uint8_t v) {
    ++counts[v];
    ++total;
    sum += v;
  }
  // Needs at least one pixel, as do the share and the percentile; an empty histogram would divide
  // by zero.
  double mean() const { return static_cast<double>(sum) / static_cast<double>(total); }
  double share_above(int level) const {
    std::int64_t n = 0;
    for (int v = std::max(level + 1, 0); v < 256; ++v) n += counts[static_cast<std::size_t>(v)];
    return static_cast<double>(n) / static_cast<double>(total);
  }
  // Ranks start at 0 in sorted order. For pixels 10, 10, 10, 50, rank 2 gives 10 and rank 3 gives
  // 50.
  int value_at_rank(std::int64_t rank) const {
    std::int64_t seen = 0;
    for (int v = 0; v < 256; ++v) {
      seen += counts[static_cast<std::size_t>(v)];
      if (rank < seen) return v;
    }
    return 255;
  }
  // Linear interpolation between the two nearest ranks, computed the way
  // array libraries do (from the upper neighbour past the midpoint).
  double percentile(double q) const {
    // For pixels 10, 10, 10, 50 and q = 95 the index is 3 * 0.95 = 2.85, between ranks 2 and 3,
    // and the result is 50 - 40 * 0.15 = 44.
    const double virtual_index = static_cast<double>(total - 1) * (q / 100.0);
    const auto below = static_cast<std::int64_t>(std::floor(virtual_index));
    // Stops at the last rank, which matters for a single pixel or q = 100.
    const std::int64_t above = std::min(below + 1, total - 1);
    const double t = virtual_index - static_cast<double>(below);
    const double a = value_at_rank(below);
    const double b = value_at_rank(above);
    const double diff = b - a;
    return t >= 0.5 ? b - diff * (1.0 - t) : a + diff * t;
  }
};

// Set once per frame from its centre and shared by the four edge scans.
struct BarLimits {
  int bright_level;
  double mean_limit;
  double percentile_limit;
};

// The three tests cover for each other. A line with 7% white pixels passes the share test, but its
// 95th percentile is white and rejects it; an evenly gray line is caught by the mean.
bool is_bar_line(const Histogram& line, const BarLimits& limits) {
  return line.share_above(limits.bright_level) < BRIGHT_SHARE_LIMIT && line.mean() < limits.mean_limit &&
         line.percentile(95) < limits.percentile_limit;
}

Histogram row_histogram(const cv::Mat& gray, int y) {
  Histogram h;
  const auto* p = gray.ptr<std::uint8_t>(y);
  for (int x = 0; x < gray.cols; ++x) h.add(p[x]);
  return h;
}

Histogram column_histogram(const cv::Mat& gray, int x) {
  Histogram h;
  for (int y = 0; y < gray.rows; ++y) h.add(gray.ptr<std::uint8_t>(y)[x]);
  return h;
}

// Scans lines from one edge towards the middle; the measure is how many bar
// lines come before the first content line, 0 when every scanned line is a bar.
template <class LineHistogram>
int bar_extent(int lines, bool from_end, const LineHistogram& histogram_of, const BarLimits& limits) {
  // The two scans stay in their own halves. For 1080 lines the first covers 0 to 539 and the other
  // 1079 down to 541, so a bar cannot measure half the frame or more.
  const int half = lines / 2;
  if (!from_end) {
    for (int i = 0; i < half; ++i)
      if (!is_bar_line(histogram_of(i), limits)) return i;
  } else {
    for (int i = lines - 1; i > half; --i)
      if (!is_bar_line(histogram_of(i), limits)) return lines - i - 1;
  }
  return 0;
}

// Takes a copy because it sorts. The list must not be empty; _letterbox_consensus returns earlier
// in that case. An even count averages the middle pair: 0.12 and 0.14 give 0.13.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

bool within(const CropInfo& a, const CropInfo& b) {
  return std::abs(a.top - b.top) <= PATTERN_TOLERANCE && std::abs(a.bottom - b.bottom) <= PATTERN_TOLERANCE &&
         std::abs(a.left - b.left) <= PATTERN_TOLERANCE && std::abs(a.right - b.right) <= PATTERN_TOLERANCE;
}

// At least one pixel, however small the frame: 1080 lines give 3.24, rounded to 3, so 3 / 1080;
// 100 lines give 0.3, raised to 1, so 0.01.
double margin_fraction(int size) {
  const double pixels = std::max(1.0, std::nearbyint(MARGIN_RATIO * size));  // ties to even
  return pixels / size;
}

double finish(double value, double margin) {
  // An edge without a bar gets no margin, so a frame without letterbox is not trimmed.
  if (value > 0.0) value = std::min(value + margin, MAX_FINAL_FRACTION);
  return value < MIN_FINAL_FRACTION ? 0.0 : value;
}

}  // namespace

std::optional<LetterboxMeasurement> _measure_letterbox_frame(const cv::Mat& frame, int black_threshold) {
  if (frame.empty() || frame.depth() != CV_8U || (frame.channels() != 3 && frame.channels() != 1))
    throw std::invalid_argument("letterbox measurement needs an 8-bit BGR frame");
  cv::Mat gray;
  if (frame.channels() == 3) cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
  else gray = frame;
  cv::Mat blurred;
  // The blur evens out single noisy pixels that could end a bar early. It writes to its own
  // matrix, which keeps the caller's frame unchanged even when gray shares its pixels.
  cv::GaussianBlur(gray, blurred, cv::Size(5, 5), 0);
  const int h = blurred.rows;
  const int w = blurred.cols;

  // The middle 40% in each direction, away from the bars: for a width of 1920 it runs from 576 up
  // to 1344.
  cv::Rect centre(static_cast<int>(0.3 * w), static_cast<int>(0.3 * h), 0, 0);
  centre.width = static_cast<int>(0.7 * w) - centre.x;
  centre.height = static_cast<int>(0.7 * h) - centre.y;
  // Tiny frames can round to an empty centre, as a width of 1 does; the whole frame then serves,
  // so the histogram is not empty.
  if (centre.width <= 0 || centre.height <= 0) centre = cv::Rect(0, 0, w, h);
  Histogram centre_histogram;
  for (int y = centre.y; y < centre.y + centre.height; ++y) {
    const auto* p = blurred.ptr<std::uint8_t>(y);
    for (int x = centre.x; x < centre.x + centre.width; ++x) centre_histogram.add(p[x]);
  }
  const double p90 = centre_histogram.percentile(90);
  const double mean = centre_histogram.mean();
  const int t = black_threshold;
  // Both must be low before the frame is given up. At threshold 10 that means a 90th percentile of
  // at most 18 and a mean of at most 15; bars could not be told from such a centre.
  if (p90 <= t + 8 && mean <= t + 5) return std::nullopt;

  // The limits follow the brightness of the centre but keep a floor for dim scenes. At threshold
  // 10, a mean of 100 and a p90 of 180 give 45 and 99; a mean of 20 would give 9, so the floor of
  // 16 applies.
  const BarLimits limits{t + 5, std::max(0.45 * mean, static_cast<double>(t + 6)),
                         std::max(0.55 * p90, static_cast<double>(t + 12))};
  const auto row = [&](int y) { return row_histogram(blurred, y); };
  const auto column = [&](int x) { return column_histogram(blurred, x); };
  LetterboxMeasurement m;
  m.height = h;
  m.width = w;
  m.bars.top = static_cast<double>(bar_extent(h, false, row, limits)) / h;
  m.bars.bottom = static_cast<double>(bar_extent(h, true, row, limits)) / h;
  m.bars.left = static_cast<double>(bar_extent(w, false, column, limits)) / w;
  m.bars.right = static_cast<double>(bar_extent(w, true, column, limits)) / w;
  return m;
}

// Frames without bars vote with zeros, so bars seen in a minority of the measurements do not lead
// to a crop.
CropInfo _letterbox_consensus(const std::vector<LetterboxMeasurement>& measurements, Reporter& reporter) {
  if (measurements.empty()) return {};
  std::vector<double> tops, bottoms, lefts, rights, heights, widths;
  for (const auto& m : measurements) {
    tops.push_back(m.bars.top);
    bottoms.push_back(m.bars.bottom);
    lefts.push_back(m.bars.left);
    rights.push_back(m.bars.right);
    heights.push_back(m.height);
    widths.push_back(m.width);
  }
  // Each edge has its own median, so the four values may come from different frames.
  const CropInfo medians{median(tops), median(bottoms), median(lefts), median(rights)};

  CropInfo chosen = medians;
  const auto pattern = std::find_if(LETTERBOX_PATTERNS.begin(), LETTERBOX_PATTERNS.end(),
                                    [&](const LetterboxPattern& p) { return within(p.crop, medians); });
  if (pattern != LETTERBOX_PATTERNS.end()) {
    // The table values replace the medians, which also evens out small differences between
    // opposite edges.
    chosen = pattern->crop;
    reporter.log_message("log.letterbox_pattern_detected", "黒帯パターン検出: {name}", {{"name", pattern->name}});
  } else {
    reporter.log_message("log.letterbox_custom_detected",
                         "カスタム黒帯検出: 上{top:.1%}, 下{bottom:.1%}, 左{left:.1%}, 右{right:.1%}",
                         {{"top", medians.top}, {"bottom", medians.bottom}, {"left", medians.left},
                          {"right", medians.right}});
  }

  // Margins are whole pixels of the median frame size: height for top and bottom, width for left
  // and right.
  const double vertical = margin_fraction(static_cast<int>(median(heights)));
  const double horizontal = margin_fraction(static_cast<int>(median(widths)));
  return {finish(chosen.top, vertical), finish(chosen.bottom, vertical), finish(chosen.left, horizontal),
          finish(chosen.right, horizontal)};
}

CropInfo _compute_letterbox_crop_from_bgr_frames(const std::vector<cv::Mat>& frames, int black_threshold,
                                                 Reporter& reporter) {
  std::vector<LetterboxMeasurement> measurements;
  for (const auto& frame : frames) {
    if (frame.empty()) continue;
    // A frame too dark to judge casts no vote at all, unlike one measured as having no bars. When
    // no frame can be judged, the consensus gets an empty list.
    if (auto m = _measure_letterbox_frame(frame, black_threshold)) measurements.push_back(*m);
  }
  return _letterbox_consensus(measurements, reporter);
}

}  // namespace vistrel
