#include "core/encoding/still_encoding.h"

#include <algorithm>
#include <opencv2/imgcodecs.hpp>

#include "core/sites/site_settings.h"
#include "core/imaging/alpha.h"
#include "core/settings/config_readers.h"
#include "core/text/numbers.h"
#include "core/text/strings.h"

namespace vistrel {
namespace {

std::optional<int> auto_or_clamped(std::string_view choice, Language language, int minimum, int maximum) {
  if (_normalize_auto_setting(choice, language) == "auto") return std::nullopt;
  const auto number = parse_whole_number(choice);
  if (!number) return std::nullopt;
  return static_cast<int>(std::clamp<std::int64_t>(*number, minimum, maximum));
}

}  // namespace

int get_jpeg_quality(const ProcessingSettings& settings) {
  return _ensure_int_range(settings.jpg_quality_value, 50, 100, 95);
}

int get_png_compression(const ProcessingSettings& settings) {
  return _ensure_int_range(settings.png_compression_value, 0, 9, 3);
}

std::optional<int> get_gif_color_override(const ProcessingSettings& settings, Language language) {
  return auto_or_clamped(settings.gif_color_choice, language, 2, 256);
}

std::optional<int> get_webp_quality_override(const ProcessingSettings& settings, Language language) {
  return auto_or_clamped(settings.webp_quality_choice, language, 50, 100);
}

int _get_gif_alpha_threshold(const ProcessingSettings& settings) {
  return std::clamp(settings.gif_alpha_threshold, 0, 254);
}

std::optional<int> get_animation_fps_override(const ProcessingSettings& settings,
                                              std::optional<std::string_view> format) {
  const std::string name = ascii_lower(format ? *format : std::string_view(settings.output_format));
  auto custom_rate = [](const std::string& mode, int value) -> std::optional<int> {
    if (mode != "custom") return std::nullopt;
    return std::clamp(value, 1, MANUAL_ANIMATION_MAX_FPS);
  };
  if (name == "gif") return custom_rate(settings.gif_fps_mode, settings.gif_fps_value);
  if (name == "webp") return custom_rate(settings.webp_fps_mode, settings.webp_fps_value);
  return std::nullopt;
}

std::pair<bool, std::vector<unsigned char>> imencode_with_settings(std::string_view codec, const cv::Mat& image,
                                                                  const ProcessingSettings& settings,
                                                                  bool is_animation_output) {
  std::string extension = ascii_lower(codec);
  extension.erase(0, extension.find_first_not_of('.'));
  std::vector<unsigned char> bytes;
  bool ok = false;
  if (extension == "jpg" || extension == "jpeg") {
    const cv::Mat opaque = _flatten_cv_alpha_to_bgr(image);
    ok = cv::imencode(".jpg", opaque, bytes, {cv::IMWRITE_JPEG_QUALITY, get_jpeg_quality(settings)});
  } else if (extension == "png") {
    std::vector<int> params;
    if (!is_animation_output && ascii_lower(settings.output_format) == "png")
      params = {cv::IMWRITE_PNG_COMPRESSION, get_png_compression(settings)};
    ok = cv::imencode(".png", image, bytes, params);
  } else {
    ok = cv::imencode("." + extension, image, bytes);
  }
  return {ok, std::move(bytes)};
}

}  // namespace vistrel
