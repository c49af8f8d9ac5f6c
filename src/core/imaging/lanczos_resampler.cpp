// Lanczos resampling with precomputed fixed-point coefficients.
#include "core/imaging/lanczos_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>

#include <cstring>
// Guards the code that needs the GCC-style target attribute and CPU check. Elsewhere the macro
// stays undefined, which #if reads as 0, and the portable loops do all the work.
#define VISTREL_LANCZOS_AVX2 1
#endif

namespace vistrel {
namespace {

constexpr double SUPPORT = 3.0;
// 22 fraction bits: 32 less 8 for the sample and 2 for the sign and overshoot. A full-scale sum is
// 255 * 2^22, about half of what an int32 holds, which leaves room for the filter's negative lobes
// to push sums past white.
constexpr int PRECISION_BITS = 32 - 8 - 2;

double sinc(double x) {
  // The limit at 0 is 1; the formula below would compute 0 / 0.
  if (x == 0.0) return 1.0;
  x *= std::numbers::pi;
  return std::sin(x) / x;
}

double lanczos(double x) { return (-SUPPORT <= x && x < SUPPORT) ? sinc(x) * sinc(x / SUPPORT) : 0.0; }

// For each output position: the first source index, the number of taps and
// the taps themselves (fixed point, `taps_per_output` slots each).
struct AxisCoefficients {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<std::int32_t> taps;
  int taps_per_output = 0;
};

// Works out one axis on its own, so the same table serves every row or every column. Shrinking 8
// to 4 gives scale 2, support 6 and 13 slots per output; enlarging 4 to 8 gives scale 0.5, but
// support stays 3 with 7 slots.
AxisCoefficients compute_coefficients(int in_size, int out_size) {
  const double scale = static_cast<double>(in_size) / out_size;
  // Never below 1: when enlarging, a narrower filter would miss source pixels instead of
  // interpolating between them.
  const double filter_scale = std::max(scale, 1.0);
  const double support = SUPPORT * filter_scale;
  AxisCoefficients c;
  c.taps_per_output = static_cast<int>(std::ceil(support)) * 2 + 1;
  c.first.resize(static_cast<std::size_t>(out_size));
  c.count.resize(static_cast<std::size_t>(out_size));
  c.taps.assign(static_cast<std::size_t>(out_size) * static_cast<std::size_t>(c.taps_per_output), 0);
  std::vector<double> weights(static_cast<std::size_t>(c.taps_per_output));
  for (int xx = 0; xx < out_size; ++xx) {
    // Centre of the output pixel in source coordinates. For 8 to 4, output 0 is centred at 1.0 and
    // output 1 at 3.0.
    const double center = (xx + 0.5) * scale;
    const double ss = 1.0 / filter_scale;
    // The window is cut at the image edges, so counts differ between neighbours. For 8 to 4,
    // output 0 covers sources 0 to 6 (7 taps) and output 1 covers 0 to 7 (8 taps). From the next
    // line on, xmax is a count, not an index.
    const int xmin = std::max(static_cast<int>(center - support + 0.5), 0);
    const int xmax = std::min(static_cast<int>(center + support + 0.5), in_size) - xmin;
    double total = 0.0;
    for (int x = 0; x < xmax; ++x) {
      const double w = lanczos((x + xmin - center + 0.5) * ss);
      weights[static_cast<std::size_t>(x)] = w;
      total += w;
    }
    std::int32_t* taps = &c.taps[static_cast<std::size_t>(xx) * static_cast<std::size_t>(c.taps_per_output)];
    for (int x = 0; x < xmax; ++x) {
      double w = weights[static_cast<std::size_t>(x)];
      // Makes the weights add up to 1, also where the edge cut some off, so a flat area keeps its
      // value and borders do not darken.
      if (total != 0.0) w /= total;
      const double fixed = w * (1 << PRECISION_BITS);
      // The cast truncates towards zero, so half is added away from zero to round negative taps
      // the same way as positive ones.
      taps[x] = static_cast<std::int32_t>(fixed < 0 ? -0.5 + fixed : 0.5 + fixed);
    }
    c.first[static_cast<std::size_t>(xx)] = xmin;
    c.count[static_cast<std::size_t>(xx)] = std::max(xmax, 0);
  }
  return c;
}

// Turns a fixed-point sum back into a byte. Negative taps can take a sum below 0 or above 255,
// hence the clamping. The shift only cuts off the fraction; rounding comes from the half that
// callers put into the sum first, so 199.6 becomes 200.1 and then 200.
inline std::uint8_t clip8(std::int32_t v) {
  if (v >= (1 << PRECISION_BITS << 8)) return 255;
  if (v <= 0) return 0;
  return static_cast<std::uint8_t>(v >> PRECISION_BITS);
}

// Adds taps `from` to `to` of one output pixel to its channel sums.
template <int CHANNELS>
[[gnu::always_inline]] inline void add_taps(std::int32_t* sums, const std::uint8_t* p, const std::int32_t* k, int from,
                                            int to) {
  // Does nothing when `from` is not below `to`, which lets the AVX2 loop call it for leftovers
  // without checking.
  for (int x = from; x < to; ++x)
    for (int ch = 0; ch < CHANNELS; ++ch) sums[ch] += p[x * CHANNELS + ch] * k[x];
}

// Output pixel `xx` of one row, tap by tap.
template <int CHANNELS>
[[gnu::always_inline]] inline void horizontal_pixel(const std::uint8_t* src, std::uint8_t* dst, int xx,
                                                    const AxisCoefficients& c) {
  const auto at = static_cast<std::size_t>(xx);
  const std::int32_t* k = &c.taps[at * static_cast<std::size_t>(c.taps_per_output)];
  const std::uint8_t* p = src + static_cast<std::ptrdiff_t>(c.first[at]) * CHANNELS;
  std::int32_t ss[CHANNELS];
  for (int ch = 0; ch < CHANNELS; ++ch) ss[ch] = 1 << (PRECISION_BITS - 1);
  add_taps<CHANNELS>(ss, p, k, 0, c.count[at]);
  for (int ch = 0; ch < CHANNELS; ++ch) dst[xx * CHANNELS + ch] = clip8(ss[ch]);
}

template <int CHANNELS>
void resample_horizontal(const cv::Mat& in, cv::Mat& out, int first_row, const AxisCoefficients& c) {
  // `out` holds only the rows the vertical pass needs, so its row 0 is source row `first_row`.
  for (int y = 0; y < out.rows; ++y) {
    const std::uint8_t* src = in.ptr<std::uint8_t>(y + first_row);
    std::uint8_t* dst = out.ptr<std::uint8_t>(y);
    for (int xx = 0; xx < out.cols; ++xx) horizontal_pixel<CHANNELS>(src, dst, xx, c);
  }
}

#if CV_SIMD128
// Four channels (the fitting's BGRA frames): one vector lane per channel, so
// each tap is one widening load, one multiply and one add. Integer sums in
// the same order as the scalar loop, so the bytes are the same.
template <>
void resample_horizontal<4>(const cv::Mat& in, cv::Mat& out, int first_row, const AxisCoefficients& c) {
  const cv::v_int32x4 half = cv::v_setall_s32(1 << (PRECISION_BITS - 1));
  std::int32_t lanes[4];
  for (int y = 0; y < out.rows; ++y) {
    const std::uint8_t* src = in.ptr<std::uint8_t>(y + first_row);
    std::uint8_t* dst = out.ptr<std::uint8_t>(y);
    for (int xx = 0; xx < out.cols; ++xx) {
      const std::int32_t* k = &c.taps[static_cast<std::size_t>(xx) * static_cast<std::size_t>(c.taps_per_output)];
      const std::uint8_t* p = src + static_cast<std::ptrdiff_t>(c.first[static_cast<std::size_t>(xx)]) * 4;
      cv::v_int32x4 sum = half;
      const int n = c.count[static_cast<std::size_t>(xx)];
      // The load takes exactly the pixel's four bytes, so the last tap does not read past the
      // row's end.
      for (int x = 0; x < n; ++x)
        sum += cv::v_reinterpret_as_s32(cv::v_load_expand_q(p + x * 4)) * cv::v_setall_s32(k[x]);
      cv::v_store(lanes, sum);
      for (int ch = 0; ch < 4; ++ch) dst[xx * 4 + ch] = clip8(lanes[ch]);
    }
  }
}
#endif

#if VISTREL_LANCZOS_AVX2
// Two output pixels at a time in the two halves of a 256-bit register, with
// the 32-bit multiply that SSE2 lacks. Integer sums, so the order in which
// the taps are added changes nothing: the bytes are those of the loops above.
__attribute__((target("avx2"))) void resample_horizontal_4_avx2(const cv::Mat& in, cv::Mat& out, int first_row,
                                                                const AxisCoefficients& c) {
  const __m256i half = _mm256_set1_epi32(1 << (PRECISION_BITS - 1));
  const auto per_output = static_cast<std::size_t>(c.taps_per_output);
  alignas(32) std::int32_t lanes[8];
  for (int y = 0; y < out.rows; ++y) {
    const std::uint8_t* src = in.ptr<std::uint8_t>(y + first_row);
    std::uint8_t* dst = out.ptr<std::uint8_t>(y);
    int xx = 0;
    // Stops before an unpaired last column, which horizontal_pixel draws after the loop.
    for (; xx + 1 < out.cols; xx += 2) {
      const auto a = static_cast<std::size_t>(xx);
      const std::int32_t* ka = &c.taps[a * per_output];
      const std::int32_t* kb = ka + per_output;
      const std::uint8_t* pa = src + static_cast<std::ptrdiff_t>(c.first[a]) * 4;
      const std::uint8_t* pb = src + static_cast<std::ptrdiff_t>(c.first[a + 1]) * 4;
      const int na = c.count[a];
      const int nb = c.count[a + 1];
      __m256i sum = half;
      int x = 0;
      // Vector steps run only while both pixels have taps. With 7 and 8 taps, seven steps are
      // shared and add_taps adds the eighth to the second pixel; `x` outlives the loop to mark
      // where that starts.
      for (const int both = std::min(na, nb); x < both; ++x) {
        std::int32_t pixel_a, pixel_b;
        // memcpy reads four bytes from any address, without the alignment an int pointer would
        // need.
        std::memcpy(&pixel_a, pa + x * 4, 4);
        std::memcpy(&pixel_b, pb + x * 4, 4);
        // Pixel a's channels land in the low four lanes and pixel b's in the high four; the taps
        // below and the stored `lanes` follow the same layout.
        const __m256i values =
            _mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(pixel_a), _mm_cvtsi32_si128(pixel_b)));
        const __m256i taps = _mm256_inserti128_si256(_mm256_set1_epi32(ka[x]), _mm_set1_epi32(kb[x]), 1);
        sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(values, taps));
      }
      _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sum);
      add_taps<4>(lanes, pa, ka, x, na);
      add_taps<4>(lanes + 4, pb, kb, x, nb);
      for (int i = 0; i < 8; ++i) dst[xx * 4 + i] = clip8(lanes[i]);
    }
    if (xx < out.cols) horizontal_pixel<4>(src, dst, xx, c);
  }
}

// Asked once and remembered, since both passes check it for each resize.
bool has_avx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}
#endif

// Accumulates whole source rows into one row of sums, which vectorises well.
[[gnu::always_inline]] inline void resample_vertical_rows(const cv::Mat& in, cv::Mat& out, int row_offset,
                                                          const AxisCoefficients& c) {
  const int values = out.cols * out.channels();
  std::vector<std::int32_t> sums(static_cast<std::size_t>(values));
  for (int yy = 0; yy < out.rows; ++yy) {
    const std::int32_t* k = &c.taps[static_cast<std::size_t>(yy) * static_cast<std::size_t>(c.taps_per_output)];
    // Tap positions count from the top of the full source, while `in` may start at row
    // `row_offset` of it.
    const int first = c.first[static_cast<std::size_t>(yy)] - row_offset;
    const int n = c.count[static_cast<std::size_t>(yy)];
    std::fill(sums.begin(), sums.end(), 1 << (PRECISION_BITS - 1));
    for (int y = 0; y < n; ++y) {
      const std::uint8_t* src = in.ptr<std::uint8_t>(first + y);
      const std::int32_t weight = k[y];
      for (int i = 0; i < values; ++i) sums[static_cast<std::size_t>(i)] += src[i] * weight;
    }
    std::uint8_t* dst = out.ptr<std::uint8_t>(yy);
    for (int i = 0; i < values; ++i) dst[i] = clip8(sums[static_cast<std::size_t>(i)]);
  }
}

#if VISTREL_LANCZOS_AVX2
// The same loop compiled for AVX2, where the compiler widens eight values a
// step and multiplies them in one instruction.
__attribute__((target("avx2"))) void resample_vertical_avx2(const cv::Mat& in, cv::Mat& out, int row_offset,
                                                            const AxisCoefficients& c) {
  // The callee is always inlined, so its body is compiled here with this function's AVX2 target;
  // as an ordinary call it would run the baseline code.
  resample_vertical_rows(in, out, row_offset, c);
}
#endif

void resample_vertical(const cv::Mat& in, cv::Mat& out, int row_offset, const AxisCoefficients& c) {
#if VISTREL_LANCZOS_AVX2
  if (has_avx2()) return resample_vertical_avx2(in, out, row_offset, c);
#endif
  resample_vertical_rows(in, out, row_offset, c);
}

template <int CHANNELS>
void horizontal_pass(const cv::Mat& in, cv::Mat& out, int first_row, const AxisCoefficients& c) {
#if VISTREL_LANCZOS_AVX2
  // The CPU check must come before the call: AVX2 instructions stop the program on a processor
  // without them. Gray and BGR have no such version and go straight to the template below.
  if constexpr (CHANNELS == 4)
    if (has_avx2()) return resample_horizontal_4_avx2(in, out, first_row, c);
#endif
  resample_horizontal<CHANNELS>(in, out, first_row, c);
}

// Runs the horizontal pass, then the vertical one, leaving out a pass whose side keeps its length.
// `size` must be at least 1 x 1, which resize_lanczos checks, or the front() and back() calls
// would read empty vectors.
template <int CHANNELS>
cv::Mat resample(const cv::Mat& image, cv::Size size) {
  const bool horizontal = size.width != image.cols;
  const bool vertical = size.height != image.rows;
  const AxisCoefficients cx = compute_coefficients(image.cols, size.width);
  const AxisCoefficients cy = compute_coefficients(image.rows, size.height);
  // Only the source rows the vertical pass reads go through the horizontal one.
  const int first_row = cy.first.front();
  // Windows move only downwards from one output row to the next, so the first and last entries
  // bound all rows read. With the height unchanged they span the whole image, so `temp` is then
  // already the full result.
  const int last_row = cy.first.back() + cy.count.back();
  cv::Mat current = image;
  int row_offset = 0;
  if (horizontal) {
    cv::Mat temp(last_row - first_row, size.width, image.type());
    horizontal_pass<CHANNELS>(image, temp, first_row, cx);
    current = temp;
    // The intermediate image begins at `first_row`, and the vertical pass has to subtract that;
    // without a horizontal pass it reads the source itself and the offset stays 0.
    row_offset = first_row;
  }
  if (!vertical) return horizontal ? current : image.clone();
  cv::Mat out(size, image.type());
  resample_vertical(current, out, row_offset, cy);
  return out;
}

// Rounded division by 255 without dividing.
inline std::uint8_t mul_div_255(unsigned a, unsigned b) {
  // For 201 and 128: t = 25728 + 128 = 25856, t >> 8 = 101, and (101 + 25856) >> 8 = 101, the
  // rounded value of 100.89.
  const unsigned t = a * b + 128;
  return static_cast<std::uint8_t>(((t >> 8) + t) >> 8);
}

cv::Mat premultiply(const cv::Mat& bgra) {
  cv::Mat out(bgra.size(), CV_8UC4);
  for (int y = 0; y < bgra.rows; ++y) {
    const auto* in = bgra.ptr<cv::Vec4b>(y);
    auto* o = out.ptr<cv::Vec4b>(y);
    for (int x = 0; x < bgra.cols; ++x) {
      const unsigned a = in[x][3];
      o[x] = cv::Vec4b(mul_div_255(in[x][0], a), mul_div_255(in[x][1], a), mul_div_255(in[x][2], a), in[x][3]);
    }
  }
  return out;
}

bool fully_opaque(const cv::Mat& bgra) {
  for (int y = 0; y < bgra.rows; ++y) {
    const std::uint8_t* p = bgra.ptr<std::uint8_t>(y);
    // The AND stays 255 only if every alpha in the row is 255. Testing once per row keeps the
    // inner loop free of branches.
    std::uint8_t all = 255;
    for (int x = 0; x < bgra.cols; ++x) all &= p[x * 4 + 3];
    if (all != 255) return false;
  }
  return true;
}

void unpremultiply(cv::Mat& bgra) {
  for (int y = 0; y < bgra.rows; ++y) {
    auto* p = bgra.ptr<cv::Vec4b>(y);
    for (int x = 0; x < bgra.cols; ++x) {
      const unsigned a = p[x][3];
      // Alpha 0 has no colour to recover and would divide by zero; at 255 the division changes
      // nothing.
      if (a == 0 || a == 255) continue;
      // Colour and alpha are rounded and clipped separately, so a colour can end up above its
      // alpha: 101 at alpha 100 gives 257, which the limit brings to 255.
      for (int c = 0; c < 3; ++c) p[x][c] = static_cast<std::uint8_t>(std::min(255u, 255u * p[x][c] / a));
    }
  }
}

}  // namespace

cv::Mat resize_lanczos(const cv::Mat& image, cv::Size size) {
  if (image.empty() || image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3 && image.channels() != 4))
    throw std::invalid_argument("resize_lanczos: expected an 8-bit gray, BGR or BGRA image");
  if (size.width < 1 || size.height < 1) throw std::invalid_argument("resize_lanczos: empty target size");
  // Returning before the alpha steps keeps the copy exact: 200 at alpha 128 premultiplies to 100
  // and would come back as 199.
  if (size == image.size()) return image.clone();
  switch (image.channels()) {
    case 1: return resample<1>(image, size);
    case 3: return resample<3>(image, size);
    default: {
      // Premultiplying by 255 changes nothing, and opaque sums stay at 255,
      // so an opaque picture skips both passes with the same bytes.
      if (fully_opaque(image)) return resample<4>(image, size);
      cv::Mat out = resample<4>(premultiply(image), size);
      unpremultiply(out);
      return out;
    }
  }
}

}  // namespace vistrel
