// The rules of output result playback that need no window: how long a frame
// stays on screen and which frame a seek slider position means.
#pragma once

#include <optional>

namespace vistrel {

inline constexpr int DEFAULT_FRAME_DURATION_MS = 100;
inline constexpr int MIN_FRAME_DURATION_MS = 20;
inline constexpr int MAX_FRAME_DURATION_MS = 10000;

// The file's duration for the frame; 100 ms when it gives none or 0; then
// held within 20 to 10000 ms, so that a 0-delay GIF does not spin the UI
// thread and a stray huge delay does not freeze playback.
int _get_output_result_frame_duration(std::optional<int> file_duration_ms);

// The slider value rounded to the nearest whole number (ties to even, so
// 4.5 gives 4 and 5.5 gives 6), held within 0 to frame_count - 1 (a count
// below 1 counts as 1). A value that is not a number gives 0.
int _output_result_seek_index(double slider_value, int frame_count);

}  // namespace vistrel
