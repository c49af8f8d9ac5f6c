/*
 * Turns untrusted durations and slider positions into values within fixed bounds.
 */
#include "core/preview/playback_timing.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

int _get_output_result_frame_duration(std::optional<int> file_duration_ms) {
  int ms = file_duration_ms.value_or(0);
  if (ms == 0) ms = DEFAULT_FRAME_DURATION_MS;
  // A negative duration is raised to 20 ms, not replaced by the default.
  return std::clamp(ms, MIN_FRAME_DURATION_MS, MAX_FRAME_DURATION_MS);
}

int _output_result_seek_index(double slider_value, int frame_count) {
  const int last = std::max(frame_count, 1) - 1;
  // Tested first because clamp would let NaN through to the integer cast, which is undefined for
  // it.
  if (std::isnan(slider_value)) return 0;
  // nearbyint rounds half to even in the default rounding mode.
  const double rounded = std::nearbyint(std::clamp(slider_value, 0.0, static_cast<double>(last)));
  return std::clamp(static_cast<int>(rounded), 0, last);
}

}  // namespace vistrel
