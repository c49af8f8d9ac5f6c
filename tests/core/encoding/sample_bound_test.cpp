// The lower confidence bound that lets the GIF search reject a step from a
// sample of its frames: the t quantiles it rests on, that it stays below the
// true total as often as its confidence promises, and how its sample is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "core/encoding/sample_bound.h"

namespace vistrel {
namespace {

// Values of the usual printed tables.
TEST(SampleBound, StudentTQuantilesMatchTheTables) {
  const struct {
    double p;
    int dof;
    double t;
  } rows[] = {{0.975, 1, 12.706}, {0.975, 10, 2.228}, {0.95, 30, 1.697}, {0.999, 7, 4.785},
              {0.9995, 7, 5.408}, {0.999, 3, 10.215}, {0.9995, 15, 4.073}, {0.995, 20, 2.845}};
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.p << " " << row.dof);
    EXPECT_NEAR(student_t_quantile(row.p, row.dof), row.t, 0.006 * row.t);
  }
}

// Populations shaped like frame sizes (a slow drift, a scene of small frames,
// noise): over many stratified samples the bound passes the true total about
// as rarely as its confidence says, and never for a population of equal
// values, which leaves a sample no variance to go by.
TEST(SampleBound, TheBoundPassesTheTrueTotalNoMoreOftenThanItsConfidenceAllows) {
  std::mt19937_64 random(7);
  constexpr int TRIALS = 4000;
  constexpr double ALPHA = 0.05;
  int above = 0;
  for (int trial = 0; trial < TRIALS; ++trial) {
    const std::size_t n = 40 + random() % 200;
    std::vector<double> sizes(n);
    std::normal_distribution<double> noise(0.0, 0.15);
    const std::size_t scene = random() % n;
    for (std::size_t i = 0; i < n; ++i) {
      const double drift = 1.0 + 0.5 * std::sin(static_cast<double>(i) / static_cast<double>(n) * 3.0);
      const bool small = i >= scene && i < scene + n / 10;
      sizes[i] = std::max(0.05, (small ? 0.2 : drift) * (1.0 + noise(random))) * 10000.0;
    }
    double total = 0.0;
    for (double s : sizes) total += s;
    StratifiedSample sample(n, random());
    std::vector<double> values;
    for (std::size_t item : sample.grow_to(16)) values.push_back(sizes[item]);
    if (total_lower_bound(values, n, ALPHA) > total) ++above;
  }
  EXPECT_LE(above, static_cast<int>(1.5 * ALPHA * TRIALS));

  const std::vector<double> equal(8, 500.0);
  EXPECT_DOUBLE_EQ(total_lower_bound(equal, 40, SAMPLE_BOUND_ALPHA), 40 * 500.0);
}

TEST(SampleBound, TheErrorRatesOfAllLooksAddUpToLessThanTheStatedOne) {
  double sum = 0.0;
  for (int look = 0; look < 60; ++look) sum += look_alpha(look);
  EXPECT_LT(sum, SAMPLE_BOUND_ALPHA);
}

// One item in each stratum; doubling keeps every item drawn before; the same
// seed draws the same sample and another seed another one.
TEST(SampleBound, AStratifiedSampleSpreadsOverThePopulationAndGrowsByHalvingItsStrata) {
  StratifiedSample sample(100, 42);
  const std::vector<std::size_t> eight = sample.grow_to(8);
  ASSERT_EQ(eight.size(), 8u);
  for (std::size_t j = 0; j < 8; ++j) {
    EXPECT_GE(eight[j], j * 100 / 8);
    EXPECT_LT(eight[j], (j + 1) * 100 / 8);
  }
  const std::vector<std::size_t> sixteen = sample.grow_to(16);
  ASSERT_EQ(sixteen.size(), 16u);
  EXPECT_TRUE(std::includes(sixteen.begin(), sixteen.end(), eight.begin(), eight.end()));
  EXPECT_EQ(std::set<std::size_t>(sixteen.begin(), sixteen.end()).size(), 16u);

  StratifiedSample again(100, 42), other(100, 43);
  EXPECT_EQ(again.grow_to(8), eight);
  EXPECT_NE(other.grow_to(8), eight);
  EXPECT_EQ(StratifiedSample(5, 1).grow_to(8).size(), 5u);
}

// Items drawn for an earlier step stand for their strata (both of them when
// two share one), and a stratum without one draws the item of highest rank.
TEST(SampleBound, ItemsDrawnBeforeStandForTheirStrataAndTheDrawPrefersTheHighestRank) {
  StratifiedSample sample(80, 9, {3, 5, 47}, [](std::size_t item) { return item % 10 == 7 ? 1 : 0; });
  const std::vector<std::size_t> items = sample.grow_to(8);
  EXPECT_EQ(items, (std::vector<std::size_t>{3, 5, 17, 27, 37, 47, 57, 67, 77}));
}

}  // namespace
}  // namespace vistrel
