// The decoders' own diagnostics, and why a video would not open.
//
// OpenCV reads videos through FFmpeg, which prints its complaints ("moov atom
// not found") straight to the console, beside our log and in another voice;
// libpng and libjpeg do the same for stills. They are kept off the console
// here; the reason a file failed reaches the user through our own log line
// instead.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/text/tr.h"

namespace vistrel {

// Takes over FFmpeg's log for the whole program: silent, unless the
// environment variable VISTREL_DECODER_LOG is set (for bug reports), when
// everything FFmpeg says goes to stderr as FFmpeg would print it. OpenCV's
// own console messages are silenced the same way, and so are the still
// decoders' warnings (log_decoder_warning). Call once at start-up, before
// the first video is opened.
void configure_decoder_log();

// A still decoder's warning about a file it could read all the same ("iCCP:
// known incorrect sRGB profile"): on stderr as "<library> warning: <text>"
// when VISTREL_DECODER_LOG is set, else nowhere. Safe to call from a C
// library's callback: it never throws.
void log_decoder_warning(const char* library, const char* text) noexcept;

// Why FFmpeg cannot give us the frames of `path`, found by opening it again
// the way OpenCV does, as the user reads it in the translator's language:
// the decoder's own error message ("moov atom not found", "Invalid data
// found when processing input"), that the file has no video stream, or that
// there is no decoder for it. Nothing when it opens without complaint.
std::optional<std::string> video_open_reason(const std::filesystem::path& path, const Translator& translator);

}  // namespace vistrel
