// Encoder settings of the output formats and the encoding of one still frame.
#pragma once

#include <exception>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "core/records/processing_settings.h"
#include "core/text/language.h"

namespace vistrel {

class Reporter;

// Encodes one 8-bit BGR or BGRA frame in memory for the codec ".jpg", ".jpeg"
// or ".png" (any case). JPEG flattens alpha onto white; PNG keeps it and uses
// the compression setting only for final PNG stills. Returns the encoder's
// success flag and bytes.
// Logs a still or frame file that could not be written, with the system's reason.
void log_write_error(Reporter& reporter, std::string_view name, const std::exception& error);

std::pair<bool, std::vector<unsigned char>> imencode_with_settings(std::string_view codec, const cv::Mat& image,
                                                                  const ProcessingSettings& settings,
                                                                  bool is_animation_output = false);

}  // namespace vistrel
