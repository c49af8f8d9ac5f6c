/*
 * Turns a size limit, dimension caps and the total bytes of the intermediate frames into an
 * ordered list of attempts, each a frame count and a scale. begin_animation_plan settles the
 * limits, the cap scale and the retry strategy; finish_animation_plan needs those values,
 * estimates where to start, then builds the scale list and the attempts. The helpers between them
 * hold no changing state and pass their results by value, so the AnimationPlan carries everything
 * from one step to the next. Scales are linear factors, which is why byte estimates use their
 * squares or square roots.
 */
#include "core/encoding/animation_planner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/dispatch/reporter.h"
#include "core/records/site_limits.h"
#include "core/sites/site_presets.h"

namespace vistrel {
namespace {

// Estimates aim 2% below the limit, while the boost below lifts the estimated share of frames by
// 8%, so that the first try does not drop more frames than needed.
constexpr double SIZE_SAFETY_FACTOR = 0.98;
constexpr double FRAME_COUNT_BOOST = 1.08;
constexpr double SMALLEST_SCALE = 0.01;
// Absorbs floating-point noise when a candidate is compared with a start or cap of the same
// nominal value.
constexpr double SCALE_TOLERANCE = 1e-9;

double clamp_scale(double scale) { return std::clamp(scale, SMALLEST_SCALE, 1.0); }

bool contains(const std::vector<double>& values, double value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The size reduction that is left for the frame count once the picture area
// has taken its part.
double effective_ratio(double total_frame_bytes, std::int64_t limit, double area) {
  // Callers must have checked that the total is positive. With 40 MB of frames, a 10 MB limit and
  // area 0.7, the size ratio is 9.8 / 40 = 0.245, and dividing by 0.49 leaves 0.5 for the frame
  // count. The 0.0001 floors keep the divisor and the result above zero.
  const double size_ratio = std::clamp(limit * SIZE_SAFETY_FACTOR / total_frame_bytes, 0.0001, 1.0);
  return std::clamp(size_ratio / std::max(area * area, 0.0001), 0.0001, 1.0);
}

std::string cap_text(std::optional<int> cap) { return cap ? std::to_string(*cap) : std::string("∞"); }

}  // namespace

std::string_view retry_strategy_name(RetryStrategy strategy) {
  switch (strategy) {
    case RetryStrategy::resolution_only: return "resolution_only";
    case RetryStrategy::frame_only: return "frame_only";
    case RetryStrategy::alternate: return "alternate";
  }
  // Reached only for a value outside the enumerators; the switch has no default.
  return "resolution_only";
}

const EstimateProfile& gif_estimate_profile() {
  // The three numbers are, in order, the limit factor, the addend and the site correction. The
  // first two shape estimate_initial_scale; the third is applied only in finish_animation_plan.
  // The views point at string literals, so they stay valid for the whole run.
  static const EstimateProfile profile{
      "GIF", 0.95, 0.1, 1.5,
      "log.gif_scale_adjusted_site", "GIF推定スケール補正(サイト最適化): {before:.0f}% → {after:.0f}%",
      "log.gif_initial_scale", "GIF推定初期スケール: {scale:.0f}% (フレーム合計 {size:.2f}MB)"};
  return profile;
}

const EstimateProfile& webp_estimate_profile() {
  static const EstimateProfile profile{
      "WebP", 1.1, 0.05, 3.5,
      "log.webp_scale_adjusted_site", "WebP推定スケール補正(サイト最適化): {before:.0f}% → {after:.0f}%",
      "log.webp_initial_scale", "WebP推定初期スケール: {scale:.0f}% (フレーム合計 {size:.2f}MB)"};
  return profile;
}

// Goes through decimal text so that equal decimals become the same double, which lets contains()
// compare with ==. The buffer suits the small scales used here; longer text would be cut off.
double round_to_digits(double value, int digits) {
  if (!std::isfinite(value)) return value;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, value);
  return std::strtod(buf, nullptr);
}

// Takes the tighter of the two caps and never enlarges. A 1920x1080 frame under 1280x500 gives
// 0.667 and 0.463, so 0.463 wins. An absent cap has no effect.
double _get_dimension_scale(int width, int height, std::optional<int> max_width, std::optional<int> max_height) {
  double factor = 1.0;
  if (max_width && width > *max_width) factor = std::min(factor, static_cast<double>(*max_width) / width);
  if (max_height && height > *max_height) factor = std::min(factor, static_cast<double>(*max_height) / height);
  return std::max(SMALLEST_SCALE, factor);
}

// A lone frame limit leads to shrinking the picture, and lone dimension caps lead to dropping
// frames. Both or neither alternate between the two. A frame limit of zero or less counts as
// absent.
RetryStrategy _determine_animation_retry_strategy(const AnimationLimits& limits) {
  const bool frame_limit = limits.explicit_frame_limit && *limits.explicit_frame_limit > 0;
  const bool dimension_limit = limits.max_width.has_value() || limits.max_height.has_value();
  if (frame_limit && !dimension_limit) return RetryStrategy::resolution_only;
  if (!frame_limit && dimension_limit) return RetryStrategy::frame_only;
  return RetryStrategy::alternate;
}

// Bytes are taken to grow with the picture's area, hence the square root. For GIF with 40 MB of
// frames and a 10 MB limit, the ratio is 0.2375, its root 0.487, and the addend makes 0.587. The
// result never falls below 0.2, and a missing limit or a total that is not positive gives full
// size.
double estimate_initial_scale(const EstimateProfile& profile, double total_frame_bytes,
                              std::optional<std::int64_t> size_limit_bytes) {
  if (!size_limit_bytes || !(total_frame_bytes > 0)) return 1.0;
  const double ratio = *size_limit_bytes * profile.limit_factor / total_frame_bytes;
  if (ratio >= 1.0) return 1.0;
  return std::clamp(std::sqrt(ratio) + profile.addend, 0.2, 1.0);
}

// Gives the picture only part of the reduction and leaves the rest to the frame count. Taking the
// root of the effective ratio splits it evenly: 40 MB against 10 MB without a cap gives 0.245, so
// the virtual limit is about 19.8 MB and the GIF scale about 0.786 instead of 0.587.
double _estimate_shared_initial_scale(const EstimateProfile& profile, double total_frame_bytes,
                                      std::optional<std::int64_t> size_limit_bytes, double dimension_scale) {
  if (!size_limit_bytes || !(total_frame_bytes > 0)) return dimension_scale < 1.0 ? dimension_scale : 1.0;
  const double area = clamp_scale(dimension_scale);
  const double effective = effective_ratio(total_frame_bytes, *size_limit_bytes, area);
  const auto virtual_limit = static_cast<std::int64_t>(total_frame_bytes * area * area * std::sqrt(effective));
  const double scale = estimate_initial_scale(profile, total_frame_bytes, std::max<std::int64_t>(1, virtual_limit));
  // The addend and the 0.2 floor in estimate_initial_scale can lift the scale above the cap, so it
  // is held to the cap here.
  return std::clamp(scale, SMALLEST_SCALE, area);
}

// Estimates how many frames fit once the picture is scaled by `dimension_scale`. Continuing the 40
// MB example at 0.786, the remaining ratio is about 0.397, the boost makes 0.429, and 100 frames
// become 43. Without a usable limit the whole count comes back, and an empty animation yields 1.
long long _estimate_initial_frame_count(long long frame_count, double total_frame_bytes,
                                        std::optional<std::int64_t> size_limit_bytes, double dimension_scale) {
  if (frame_count <= 0 || !size_limit_bytes || !(total_frame_bytes > 0)) return std::max<long long>(1, frame_count);
  const double area = clamp_scale(dimension_scale);
  const double frame_ratio =
      std::min(1.0, effective_ratio(total_frame_bytes, *size_limit_bytes, area) * FRAME_COUNT_BOOST);
  const auto estimate = static_cast<long long>(std::ceil(frame_count * std::max(0.01, frame_ratio)));
  return std::clamp<long long>(estimate, 1, frame_count);
}

// Raises the estimate because counts above the start are not tried later. A factor of 1.2 turns 43
// into 52, never beyond the real count; an absent factor or one up to 1.0 changes nothing.
long long _apply_frame_estimate_relaxation(long long estimate, long long frame_count,
                                           std::optional<double> relax_factor) {
  const long long base = std::clamp<long long>(estimate, 1, std::max<long long>(1, frame_count));
  if (!relax_factor || *relax_factor <= 1.0) return base;
  return std::clamp<long long>(static_cast<long long>(std::ceil(base * *relax_factor)), 1,
                               std::max<long long>(1, frame_count));
}

// Lists the start scale and the base steps below it. A start of 0.5873 without a cap gives 0.5873,
// 0.5, 0.4, 0.3, 0.2, while a start below 0.2 stands alone.
std::vector<double> _build_scale_candidates(std::optional<double> start_scale, double dimension_scale) {
  const bool capped = dimension_scale < 1.0;
  double start = 1.0;
  if (capped) start = start_scale ? std::min(*start_scale, dimension_scale) : dimension_scale;
  else if (start_scale) start = *start_scale;
  start = clamp_scale(start);

  // The start goes in before the filter because rounding can lift it: 0.666667 becomes 0.6667,
  // which the check below would reject.
  std::vector<double> scales = {round_to_digits(start, 4)};
  std::vector<double> candidates(std::begin(BASE_SCALE_STEPS), std::end(BASE_SCALE_STEPS));
  if (capped) candidates.push_back(round_to_digits(dimension_scale, 4));
  for (double candidate : candidates) {
    candidate = clamp_scale(candidate);
    if (candidate > start + SCALE_TOLERANCE) continue;
    candidate = round_to_digits(candidate, 4);
    if (!contains(scales, candidate)) scales.push_back(candidate);
  }
  std::sort(scales.begin(), scales.end(), std::greater<>());
  return scales;
}

// Unlike _build_scale_candidates, this keeps steps above the start scale, which merely adds one
// more step. The list therefore begins at 1.0, or at the cap when there is one.
std::vector<double> _build_progressive_scale_candidates(std::optional<double> start_scale, double dimension_scale) {
  std::vector<double> candidates(std::begin(BASE_SCALE_STEPS), std::end(BASE_SCALE_STEPS));
  candidates.push_back(1.0);
  if (start_scale) candidates.push_back(round_to_digits(*start_scale, 4));
  if (dimension_scale < 1.0) {
    const double cap = round_to_digits(dimension_scale, 4);
    // Erase first and insert the cap afterwards, since a cap rounded upwards would otherwise be
    // removed by its own filter.
    std::erase_if(candidates, [&](double c) { return c > dimension_scale + SCALE_TOLERANCE; });
    candidates.insert(candidates.begin(), cap);
  }
  std::vector<double> scales;
  for (double candidate : candidates) {
    candidate = round_to_digits(clamp_scale(candidate), 4);
    if (!contains(scales, candidate)) scales.push_back(candidate);
  }
  std::sort(scales.begin(), scales.end(), std::greater<>());
  return scales;
}

// The ratios apply to the full count, not to the start, and results above the start are skipped.
// Ten frames starting at 5 give 5, 4, 3, 2, 1. The order is falling, so front() is the start
// count.
std::vector<long long> _build_frame_count_candidates(long long frame_count, std::optional<long long> start_count) {
  if (frame_count <= 0) return {0};
  const long long start = std::clamp<long long>(start_count.value_or(frame_count), 1, frame_count);
  std::vector<long long> counts = {start};
  for (double ratio : FRAME_COUNT_RATIOS) {
    const long long candidate = std::max<long long>(1, static_cast<long long>(std::ceil(frame_count * ratio)));
    if (candidate > start || std::find(counts.begin(), counts.end(), candidate) != counts.end()) continue;
    counts.push_back(candidate);
  }
  // For long animations even the 0.01 ratio leaves several frames (300 gives 3), so a single frame
  // is added as the last resort.
  if (std::find(counts.begin(), counts.end(), 1) == counts.end()) counts.push_back(1);
  return counts;
}

std::vector<Attempt> _build_animation_attempts(long long frame_count, const std::vector<double>& scales,
                                               RetryStrategy strategy, std::optional<long long> start_count) {
  const std::vector<long long> counts = _build_frame_count_candidates(frame_count, start_count);
  // Guarantees one scale, so front() and the indexing below are valid.
  const std::vector<double> scale_list = scales.empty() ? std::vector<double>{1.0} : scales;
  std::vector<Attempt> attempts;
  auto add = [&](long long count, double scale) {
    const Attempt attempt{count, scale};
    // Both sides are rounded to six digits so that noise does not cause the same encoding twice;
    // the earlier attempt keeps its place.
    const bool seen = std::any_of(attempts.begin(), attempts.end(), [&](const Attempt& a) {
      return a.frame_count == count && round_to_digits(a.scale, 6) == round_to_digits(scale, 6);
    });
    if (!seen) attempts.push_back(attempt);
  };
  switch (strategy) {
    case RetryStrategy::resolution_only:
      for (double scale : scale_list) add(counts.front(), scale);
      break;
    case RetryStrategy::frame_only:
      for (long long count : counts) add(count, scale_list.front());
      break;
    case RetryStrategy::alternate: {
      std::size_t c = 0, s = 0;
      add(counts[c], scale_list[s]);
      // Each round lowers the count first, then the scale at that new count. Counts 5, 3, 1 with
      // scales 1.0, 0.5 give (5, 1.0), (3, 1.0), (3, 0.5), (1, 0.5). When one list runs out, its
      // last value stays while the other goes on.
      while (c + 1 < counts.size() || s + 1 < scale_list.size()) {
        if (c + 1 < counts.size()) add(counts[++c], scale_list[s]);
        if (s + 1 < scale_list.size()) add(counts[c], scale_list[++s]);
      }
      break;
    }
  }
  return attempts;
}

std::vector<std::size_t> _select_animation_frame_indices(std::size_t count, long long target) {
  std::vector<std::size_t> indices;
  if (count <= 1 || target >= static_cast<long long>(count)) {
    for (std::size_t i = 0; i < count; ++i) indices.push_back(i);
    return indices;
  }
  // Also keeps the division below away from a zero divisor when the target is 1.
  if (target <= 1) return {0};
  for (long long i = 0; i < target; ++i) {
    // Here the target is below the count, so positions lie more than one apart and no index
    // repeats after rounding. Four of five frames fall at 0, 1.33, 2.67 and 4, giving 0, 1, 3, 4.
    const double position = static_cast<double>(i) * static_cast<double>(count - 1) / static_cast<double>(target - 1);
    indices.push_back(static_cast<std::size_t>(std::nearbyint(position)));
  }
  return indices;
}

std::optional<std::int64_t> animation_size_limit_bytes(const AnimationLimits& limits) {
  return limit_bytes(limits.size_limit_mb);
}

AnimationPlan begin_animation_plan(Reporter& reporter, const AnimationLimits& limits,
                                   std::optional<std::pair<int, int>> first_frame_size) {
  AnimationPlan plan;
  plan.size_limit_bytes = animation_size_limit_bytes(limits);
  plan.max_width = limits.max_width;
  plan.max_height = limits.max_height;
  // Without a first frame or a cap, the dimension scale stays 1.0 and nothing is announced.
  if (first_frame_size && (plan.max_width || plan.max_height)) {
    plan.dimension_scale =
        _get_dimension_scale(first_frame_size->first, first_frame_size->second, plan.max_width, plan.max_height);
    if (plan.dimension_scale < 1.0) {
      const std::string site = limits.site_label.value_or("Site");
      reporter.log_message("log.site_dimension_limit", "{site}: 最大寸法 {width}x{height} に合わせて縮小します。",
                           {{"site", site}, {"width", cap_text(plan.max_width)}, {"height", cap_text(plan.max_height)}});
    }
  }
  // Outside site optimisation frames are never dropped by the plan; only the scale varies.
  plan.strategy =
      limits.site_optimize_mode ? _determine_animation_retry_strategy(limits) : RetryStrategy::resolution_only;
  return plan;
}

void finish_animation_plan(Reporter& reporter, const AnimationLimits& limits, const EstimateProfile& profile,
                           long long frame_count, double total_frame_bytes, AnimationPlan& plan) {
  // Every frame is the default start; only a size limit combined with a strategy that drops frames
  // lowers it.
  plan.start_count = frame_count;
  if (plan.size_limit_bytes) {
    switch (plan.strategy) {
      case RetryStrategy::alternate: {
        plan.start_scale = _estimate_shared_initial_scale(profile, total_frame_bytes, plan.size_limit_bytes,
                                                          plan.dimension_scale);
        // The start scale is passed in place of the dimension scale, so it must be computed first:
        // the count then covers only the reduction the picture has not already achieved.
        const long long raw =
            _estimate_initial_frame_count(frame_count, total_frame_bytes, plan.size_limit_bytes, *plan.start_scale);
        plan.start_count = _apply_frame_estimate_relaxation(raw, frame_count, SITE_OPTIMIZE_ALTERNATE_RELAX_FACTOR);
        break;
      }
      case RetryStrategy::frame_only: {
        const long long raw = _estimate_initial_frame_count(frame_count, total_frame_bytes, plan.size_limit_bytes,
                                                            plan.dimension_scale);
        plan.start_count = _apply_frame_estimate_relaxation(raw, frame_count, SITE_OPTIMIZE_FRAME_ONLY_RELAX_FACTOR);
        break;
      }
      case RetryStrategy::resolution_only:
        // The caps play no part in this estimate; _build_scale_candidates applies them below.
        plan.start_scale = estimate_initial_scale(profile, total_frame_bytes, plan.size_limit_bytes);
        break;
    }
  }
  const double total_mb = total_frame_bytes / BYTES_PER_MB;
  if (plan.start_scale) {
    if (limits.site_optimize_mode && plan.strategy == RetryStrategy::resolution_only) {
      const double before = *plan.start_scale;
      // The correction starts site attempts at a larger picture. An estimate of 0.3 becomes 0.45
      // for GIF, while for WebP 0.3 * 3.5 = 1.05 is cut to 1.0.
      const double after = std::min(1.0, std::max(before * profile.site_correction_factor, 0.2));
      plan.start_scale = after;
      if (after != before)
        reporter.log_message(profile.correction_key, profile.correction_japanese,
                             {{"before", before * 100}, {"after", after * 100}});
    }
    reporter.log_message(profile.starting_scale_key, profile.starting_scale_japanese,
                         {{"scale", *plan.start_scale * 100}, {"size", total_mb}});
  }
  if (plan.size_limit_bytes && plan.strategy != RetryStrategy::resolution_only)
    reporter.log_message("log.animation_initial_frame_estimate",
                         "{format}推定初期フレーム数: {count}枚 (フレーム合計 {size:.2f}MB)",
                         {{"format", std::string(profile.format_label)}, {"count", plan.start_count}, {"size", total_mb}});

  switch (plan.strategy) {
    case RetryStrategy::alternate:
      plan.scales = _build_progressive_scale_candidates(plan.start_scale, plan.dimension_scale);
      break;
    case RetryStrategy::frame_only:
      // The caps travel separately in the plan, so 1.0 here asks for no reduction beyond them.
      plan.scales = {1.0};
      break;
    case RetryStrategy::resolution_only:
      plan.scales = _build_scale_candidates(plan.start_scale, plan.dimension_scale);
      break;
  }
  plan.attempts = _build_animation_attempts(frame_count, plan.scales, plan.strategy, plan.start_count);
}

}  // namespace vistrel
