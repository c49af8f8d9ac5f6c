// Encoder settings of the output formats and the encoding of one still frame.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "core/records/processing_settings.h"
#include "core/settings/option_table.h"
#include "core/text/language.h"

namespace vistrel {


// Each getter validates its setting: unreadable values give the default,
// out-of-range values are clamped, unparsable overrides mean "automatic".
int get_jpeg_quality(const ProcessingSettings& settings);             // 50..100, default 95
int get_png_compression(const ProcessingSettings& settings);          // 0..9, default 3
std::optional<int> get_gif_color_override(const ProcessingSettings& settings, Language language);    // 2..256
std::optional<int> get_webp_quality_override(const ProcessingSettings& settings, Language language); // 50..100
// The alpha at or below which a GIF pixel is transparent: the setting clamped to 0..254.
int _get_gif_alpha_threshold(const ProcessingSettings& settings);
// The custom frame rate of "gif" or "webp" (the output format when none is
// given), 1..50; nothing when the rate is automatic.
std::optional<int> get_animation_fps_override(const ProcessingSettings& settings,
                                              std::optional<std::string_view> format = std::nullopt);

// Encodes one 8-bit BGR or BGRA frame in memory for the codec ".jpg", ".jpeg"
// or ".png" (any case). JPEG flattens alpha onto white; PNG keeps it and uses
// the compression setting only for final PNG stills. Returns the encoder's
// success flag and bytes.
std::pair<bool, std::vector<unsigned char>> imencode_with_settings(std::string_view codec, const cv::Mat& image,
                                                                  const ProcessingSettings& settings,
                                                                  bool is_animation_output = false);

}  // namespace vistrel
