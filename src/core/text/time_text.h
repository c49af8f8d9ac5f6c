// Times typed by users and shown to them: plain seconds ("12.5") or clock
// form ("1:02.5", "0:04:00.000"), on the time line of a video or animation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vistrel {

// The longest time accepted, 999:59:59.999: beyond any real recording, and
// small enough that a time times a frame rate stays a whole frame count.
inline constexpr double MAX_TIME_SECONDS = 3599999.999;

// Seconds from "S", "M:SS" or "H:MM:SS", each with an optional fraction on
// the seconds; surrounding blanks allowed. Minutes and seconds after a colon
// are below 60. Nothing for a negative time, another form, or one past
// MAX_TIME_SECONDS.
std::optional<double> parse_time_text(std::string_view text);

// "H:MM:SS.mmm", rounded to the millisecond: 240 gives "0:04:00.000".
std::string format_time_text(double seconds);

}  // namespace vistrel
