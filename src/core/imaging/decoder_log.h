// The video decoder's own diagnostics, and why a video would not open.
//
// OpenCV reads videos through FFmpeg, which prints its complaints ("moov atom
// not found") straight to the console, beside our log and in another voice.
// They are kept off the console here; the reason a video failed to open
// reaches the user through our own log line instead.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/text/tr.h"

namespace vistrel {

// Takes over FFmpeg's log for the whole program: silent, unless the
// environment variable VISTREL_DECODER_LOG is set (for bug reports), when
// everything FFmpeg says goes to stderr as FFmpeg would print it. OpenCV's
// own console messages are silenced the same way. Call once at start-up,
// before the first video is opened.
void configure_decoder_log();

// Why FFmpeg cannot give us the frames of `path`, found by opening it again
// the way OpenCV does, as the user reads it in the translator's language:
// the decoder's own error message ("moov atom not found", "Invalid data
// found when processing input"), that the file has no video stream, or that
// there is no decoder for it. Nothing when it opens without complaint.
std::optional<std::string> video_open_reason(const std::filesystem::path& path, const Translator& translator);

}  // namespace vistrel
