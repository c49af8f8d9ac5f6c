// DCT perceptual hash.
#include "core/analysis/phash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "core/imaging/lanczos_resampler.h"

namespace vistrel {
namespace {

constexpr int WORK_SIZE = 32;
constexpr int HASH_SIZE = 8;

// y[k] = 2 * sum x[n] cos(pi k (2n + 1) / 2N), computed by folding the input
// in halves: even outputs are the half-length transform of x[n] + x[N-1-n],
// odd ones are summed directly over x[n] - x[N-1-n]. Besides halving the
// work, the folding makes every coefficient that is zero by symmetry exactly
// zero (a flat image has no AC energy at all), as FFT-based transforms give,
// so that the median comparison does not turn rounding noise into bits.
void dct2(const double* x, double* y, int n) {
  if (n == 1) {
    y[0] = 2.0 * x[0];
    return;
  }
  const int half = n / 2;
  std::array<double, WORK_SIZE / 2> sums{};
  std::array<double, WORK_SIZE / 2> diffs{};
  std::array<double, WORK_SIZE / 2> even{};
  for (int i = 0; i < half; ++i) {
    sums[static_cast<std::size_t>(i)] = x[i] + x[n - 1 - i];
    diffs[static_cast<std::size_t>(i)] = x[i] - x[n - 1 - i];
  }
  dct2(sums.data(), even.data(), half);
  for (int m = 0; m < half; ++m) y[2 * m] = even[static_cast<std::size_t>(m)];
  for (int k = 1; k < n; k += 2) {
    double total = 0.0;
    for (int i = 0; i < half; ++i)
      total += diffs[static_cast<std::size_t>(i)] * std::cos(std::numbers::pi * k * (2 * i + 1) / (2.0 * n));
    y[k] = 2.0 * total;
  }
}

cv::Mat luma(const cv::Mat& image) {
  if (image.channels() == 1) return image;
  // BT.601 with the 16-bit fixed-point weights of the common image libraries.
  cv::Mat gray(image.size(), CV_8UC1);
  for (int y = 0; y < image.rows; ++y) {
    const auto* in = image.ptr<cv::Vec3b>(y);
    auto* out = gray.ptr<std::uint8_t>(y);
    for (int x = 0; x < image.cols; ++x)
      out[x] = static_cast<std::uint8_t>((in[x][2] * 19595u + in[x][1] * 38470u + in[x][0] * 7471u + 0x8000u) >> 16);
  }
  return gray;
}

}  // namespace

PerceptualHash compute_phash(const cv::Mat& image) {
  if (image.empty() || image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3))
    throw std::invalid_argument("compute_phash: expected an 8-bit BGR or gray image");
  const cv::Mat small = resize_lanczos(luma(image), cv::Size(WORK_SIZE, WORK_SIZE));

  std::array<std::array<double, WORK_SIZE>, WORK_SIZE> coef{};
  std::array<double, WORK_SIZE> in{};
  std::array<double, WORK_SIZE> out{};
  for (int x = 0; x < WORK_SIZE; ++x) {  // columns first
    for (int y = 0; y < WORK_SIZE; ++y) in[static_cast<std::size_t>(y)] = small.at<std::uint8_t>(y, x);
    dct2(in.data(), out.data(), WORK_SIZE);
    for (int y = 0; y < WORK_SIZE; ++y) coef[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = out[static_cast<std::size_t>(y)];
  }
  for (int y = 0; y < HASH_SIZE; ++y) {  // then rows; only the low block is needed
    dct2(coef[static_cast<std::size_t>(y)].data(), out.data(), WORK_SIZE);
    coef[static_cast<std::size_t>(y)] = out;
  }

  std::array<double, HASH_SIZE * HASH_SIZE> block{};
  for (int y = 0; y < HASH_SIZE; ++y)
    for (int x = 0; x < HASH_SIZE; ++x)
      block[static_cast<std::size_t>(y * HASH_SIZE + x)] = coef[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
  std::array<double, HASH_SIZE * HASH_SIZE> sorted = block;
  std::sort(sorted.begin(), sorted.end());
  const double median = (sorted[31] + sorted[32]) / 2.0;

  PerceptualHash hash = 0;
  for (std::size_t i = 0; i < block.size(); ++i)
    if (block[i] > median) hash |= PerceptualHash{1} << (63 - i);
  return hash;
}

}  // namespace vistrel
