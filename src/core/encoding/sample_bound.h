// Telling that a sum of many values is above a limit from a few of them: a
// one-sided lower confidence bound for the total of a finite population from
// a stratified sample, and the choice of that sample.
//
// The GIF search uses it to reject an attempt whose file would be too large
// without compressing most of its frames: frame sizes at one scale and colour
// count add up to the file's size, and the sizes of a sample of the
// attempt's own frames bound that sum (docs/fitting.md gives the rule and
// why it is safe).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vistrel {

// The chance, over all looks at one attempt together, that a bound is above
// the attempt's true total.
inline constexpr double SAMPLE_BOUND_ALPHA = 0.001;
// The fewest frames a bound rests on: with fewer, a run of small frames
// (a fade, a still scene) could lie wholly between the sampled ones.
inline constexpr std::size_t SAMPLE_BOUND_MIN_SAMPLE = 8;

// The quantile of Student's t distribution with `degrees_of_freedom` at
// probability `p` (0.5 < p < 1).
double student_t_quantile(double p, int degrees_of_freedom);

// A value that the total of `population` values is above with confidence
// 1 - alpha, from `sample` (at least two of them, drawn spread over the
// population and without repeats): the sample's mean times the population,
// less Student's t times its standard error with the finite-population
// correction. May be negative.
double total_lower_bound(std::span<const double> sample, std::size_t population, double alpha);

// The error rate of look `look` (0, 1, ...) when one attempt is looked at
// again and again with a growing sample: halving at each look keeps the
// rate over all looks below SAMPLE_BOUND_ALPHA.
double look_alpha(int look);

// A sample of `population` items spread over them: the items are cut into
// strata of equal length and each stratum is represented by the items of
// it already in the sample, or else by one item drawn from it. The draw
// takes the item of the highest `rank` (all equal when none is given) and,
// among equals, the first in a pseudo-random order fixed by `seed`, so that
// the same step always draws the same sample; neither depends on the items'
// values. Doubling the sample halves every stratum and keeps the items
// drawn before.
class StratifiedSample {
 public:
  StratifiedSample(std::size_t population, std::uint64_t seed, std::vector<std::size_t> already_drawn = {},
                   std::function<int(std::size_t)> rank = {});

  // Grows the sample to cover `count` strata (at most the population) and
  // returns every item in it, in order.
  const std::vector<std::size_t>& grow_to(std::size_t count);
  const std::vector<std::size_t>& items() const { return items_; }

 private:
  std::size_t population_;
  std::uint64_t seed_;
  std::function<int(std::size_t)> rank_;
  std::vector<std::size_t> items_;
};

}  // namespace vistrel
