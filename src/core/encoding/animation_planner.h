// Planning the attempts (frame count and scale) with which the animation
// writers try to fit a posting site's limits, from cheap estimates based on
// the total size of the intermediate frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

class Reporter;

// The limits an animation is fitted to. Outside site optimisation only the
// typed size limit and caps can be present.
struct AnimationLimits {
  bool site_optimize_mode = false;
  std::optional<std::string> site_label;  // the preset's label, for messages
  std::optional<double> size_limit_mb;  // SiteLimits::animation_size_cap_mb()
  std::optional<int> max_width;
  std::optional<int> max_height;
  std::optional<int> explicit_frame_limit;
};

struct Attempt {
  long long frame_count = 1;
  double scale = 1.0;
  bool operator==(const Attempt&) const = default;
};

enum class RetryStrategy { resolution_only, frame_only, alternate };
std::string_view retry_strategy_name(RetryStrategy strategy);

inline constexpr double BASE_SCALE_STEPS[] = {1.0, 0.97, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2};
inline constexpr double FRAME_COUNT_RATIOS[] = {1.0,  0.85, 0.7,  0.55, 0.45, 0.35, 0.25,
                                                0.18, 0.12, 0.08, 0.05, 0.03, 0.02, 0.01};

// How each format's encoder relates frame bytes to output bytes.
struct EstimateProfile {
  std::string_view format_label;  // "GIF", "WebP"
  double limit_factor;
  double addend;
  double site_correction_factor;
  std::string_view correction_key;
  std::string_view correction_japanese;
  std::string_view starting_scale_key;
  std::string_view starting_scale_japanese;
};
const EstimateProfile& gif_estimate_profile();
const EstimateProfile& webp_estimate_profile();

// Python-style round(x, digits): correctly rounded, ties to even.
double round_to_digits(double value, int digits);

double _get_dimension_scale(int width, int height, std::optional<int> max_width, std::optional<int> max_height);
RetryStrategy _determine_animation_retry_strategy(const AnimationLimits& limits);
double estimate_initial_scale(const EstimateProfile& profile, double total_frame_bytes,
                              std::optional<std::int64_t> size_limit_bytes);
double _estimate_shared_initial_scale(const EstimateProfile& profile, double total_frame_bytes,
                                      std::optional<std::int64_t> size_limit_bytes, double dimension_scale);
long long _estimate_initial_frame_count(long long frame_count, double total_frame_bytes,
                                        std::optional<std::int64_t> size_limit_bytes, double dimension_scale);
long long _apply_frame_estimate_relaxation(long long estimate, long long frame_count,
                                           std::optional<double> relax_factor = 1.0);
std::vector<double> _build_scale_candidates(std::optional<double> start_scale, double dimension_scale = 1.0);
std::vector<double> _build_progressive_scale_candidates(std::optional<double> start_scale,
                                                        double dimension_scale = 1.0);
std::vector<long long> _build_frame_count_candidates(long long frame_count,
                                                     std::optional<long long> start_count = std::nullopt);
std::vector<Attempt> _build_animation_attempts(long long frame_count, const std::vector<double>& scales,
                                               RetryStrategy strategy,
                                               std::optional<long long> start_count = std::nullopt);
// Positions of `target` frames spread evenly over `count`, first and last included.
std::vector<std::size_t> _select_animation_frame_indices(std::size_t count, long long target);

// The size limit in bytes: the animation limit, else the per-file limit (the first present and not 0).
std::optional<std::int64_t> animation_size_limit_bytes(const AnimationLimits& limits);

struct AnimationPlan {
  std::optional<std::int64_t> size_limit_bytes;
  std::optional<int> max_width;
  std::optional<int> max_height;
  double dimension_scale = 1.0;
  RetryStrategy strategy = RetryStrategy::resolution_only;
  std::optional<double> start_scale;
  long long start_count = 0;
  std::vector<double> scales;
  std::vector<Attempt> attempts;
};

// Everything a writer decides before its first encoding, in order, with the
// planning messages. `first_frame_size` is absent when no frame is loaded.
// `log_steps` runs between the strategy and the starting values, where the
// writer announces its colour or quality steps.
template <class LogSteps>
AnimationPlan plan_animation(Reporter& reporter, const AnimationLimits& limits, const EstimateProfile& profile,
                             long long frame_count, std::optional<std::pair<int, int>> first_frame_size,
                             double total_frame_bytes, LogSteps log_steps);

// The part of the plan before the writer's own steps, and the part after.
AnimationPlan begin_animation_plan(Reporter& reporter, const AnimationLimits& limits,
                                   std::optional<std::pair<int, int>> first_frame_size);
void finish_animation_plan(Reporter& reporter, const AnimationLimits& limits, const EstimateProfile& profile,
                           long long frame_count, double total_frame_bytes, AnimationPlan& plan);

template <class LogSteps>
AnimationPlan plan_animation(Reporter& reporter, const AnimationLimits& limits, const EstimateProfile& profile,
                             long long frame_count, std::optional<std::pair<int, int>> first_frame_size,
                             double total_frame_bytes, LogSteps log_steps) {
  AnimationPlan plan = begin_animation_plan(reporter, limits, first_frame_size);
  log_steps(plan);
  finish_animation_plan(reporter, limits, profile, frame_count, total_frame_bytes, plan);
  return plan;
}

}  // namespace vistrel
