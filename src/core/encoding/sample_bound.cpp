/*
 * Bounds the total of a population from below using a few of its values, and picks which items to
 * look at. A StratifiedSample chooses item indices, the caller measures those items, and
 * total_lower_bound turns the measurements into a bound with student_t_quantile. That quantile is
 * found by bisection on the upper tail of the t distribution, which rests on the incomplete beta
 * function and its continued fraction.
 */
#include "core/encoding/sample_bound.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vistrel {
namespace {

// Continued fraction of the incomplete beta function (modified Lentz).
double beta_continued_fraction(double a, double b, double x) {
  constexpr double tiny = 1e-300;
  constexpr double epsilon = 1e-15;
  const double sum = a + b;
  double c = 1.0;
  double d = 1.0 - sum * x / (a + 1.0);
  // c and d are both divided by, so a value near zero is replaced by tiny first.
  if (std::fabs(d) < tiny) d = tiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 1000; ++m) {
    const double m2 = 2.0 * m;
    double term = m * (b - m) * x / ((a - 1.0 + m2) * (a + m2));
    d = 1.0 + term * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + term / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    h *= d * c;
    term = -(a + m) * (sum + m) * x / ((a + m2) * (a + 1.0 + m2));
    d = 1.0 + term * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + term / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1.0) < epsilon) break;
  }
  return h;
}

// The regularised incomplete beta function I_x(a, b).
double incomplete_beta(double a, double b, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  // Summed as logarithms because the gamma values themselves overflow for large arguments.
  // Swapping a with b and x with 1 - x leaves it unchanged, so both branches below share it.
  const double front =
      std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
  // The fraction converges fast on this side only; otherwise I_x(a, b) = 1 - I_(1-x)(b, a) is
  // used.
  if (x < (a + 1.0) / (a + b + 2.0)) return front * beta_continued_fraction(a, b, x) / a;
  return 1.0 - front * beta_continued_fraction(b, a, 1.0 - x) / b;
}

// P(T > t) for t >= 0.
double t_upper_tail(double t, double dof) { return 0.5 * incomplete_beta(dof / 2.0, 0.5, dof / (dof + t * t)); }

// Each step can be undone, so different items never tie in the order grow_to builds from it.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

double student_t_quantile(double p, int degrees_of_freedom) {
  if (!(p > 0.5 && p < 1.0) || degrees_of_freedom < 1) throw std::invalid_argument("t quantile out of range");
  const double tail = 1.0 - p;
  const double dof = degrees_of_freedom;
  double low = 0.0, high = 1.0;
  while (t_upper_tail(high, dof) > tail) high *= 2.0;
  // The tail at low stays above the asked one and the tail at high at or below it, so the quantile
  // lies between them.
  for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
    const double middle = 0.5 * (low + high);
    (t_upper_tail(middle, dof) > tail ? low : high) = middle;
  }
  return high;  // the side whose tail is at most the asked one
}

double total_lower_bound(std::span<const double> sample, std::size_t population, double alpha) {
  const std::size_t m = sample.size();
  if (m < 2 || population < m) throw std::invalid_argument("sample too small for a bound");
  double mean = 0.0;
  for (double value : sample) mean += value;
  mean /= static_cast<double>(m);
  double squares = 0.0;
  for (double value : sample) squares += (value - mean) * (value - mean);
  const double variance = squares / static_cast<double>(m - 1);
  const double n = static_cast<double>(population);
  // 10 items of 100 leave 0.9; a full sample leaves 0, and the bound becomes the plain total.
  const double unsampled_share = 1.0 - static_cast<double>(m) / n;
  const double standard_error = n * std::sqrt(unsampled_share * variance / static_cast<double>(m));
  return n * mean - student_t_quantile(1.0 - alpha, static_cast<int>(m - 1)) * standard_error;
}

// Look 0 gets 0.0005 and look 1 gets 0.00025.
double look_alpha(int look) { return SAMPLE_BOUND_ALPHA / std::ldexp(1.0, look + 1); }

StratifiedSample::StratifiedSample(std::size_t population, std::uint64_t seed, std::vector<std::size_t> already_drawn,
                                   std::function<int(std::size_t)> rank)
    : population_(population), seed_(seed), rank_(std::move(rank)), items_(std::move(already_drawn)) {
  // grow_to searches the items by bisection, and the range check below looks only at the last.
  std::sort(items_.begin(), items_.end());
  items_.erase(std::unique(items_.begin(), items_.end()), items_.end());
  if (!items_.empty() && items_.back() >= population_) throw std::invalid_argument("drawn item outside the population");
}

const std::vector<std::size_t>& StratifiedSample::grow_to(std::size_t count) {
  count = std::min(count, population_);
  std::vector<std::size_t> grown;
  grown.reserve(std::max(count, items_.size()));
  for (std::size_t j = 0; j < count; ++j) {
    // With 10 items, 4 strata start at 0, 2, 5 and 7; 8 strata start at 0, 1, 2, 3, 5, 6, 7 and 8,
    // so the old borders remain.
    const std::size_t low = j * population_ / count;
    const std::size_t high = (j + 1) * population_ / count;
    if (low == high) continue;
    const auto kept = std::lower_bound(items_.begin(), items_.end(), low);
    if (kept != items_.end() && *kept < high) {
      for (auto it = kept; it != items_.end() && *it < high; ++it) grown.push_back(*it);
      continue;
    }
    std::size_t drawn = low;
    std::pair<int, std::uint64_t> best{INT_MIN, 0};
    for (std::size_t item = low; item < high; ++item) {
      const std::pair<int, std::uint64_t> candidate{rank_ ? rank_(item) : 0, mix(seed_ ^ mix(item))};
      // Pairs compare rank first, then the mixed value.
      if (item == low || candidate > best) {
        best = candidate;
        drawn = item;
      }
    }
    grown.push_back(drawn);
  }
  items_ = std::move(grown);
  return items_;
}

}  // namespace vistrel
