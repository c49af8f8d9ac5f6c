/*
 * Encodes one image into memory with OpenCV, picking the encoder from a normalised codec name, and
 * logs failed writes. JPEG input first goes through the alpha flattening, while other formats get
 * the image untouched. The caller receives the success flag with the bytes and does the writing
 * itself.
 */
#include "core/encoding/still_encoding.h"

#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "core/dispatch/reporter.h"
#include "core/imaging/alpha.h"
#include "core/text/strings.h"

namespace vistrel {

std::pair<bool, std::vector<unsigned char>> imencode_with_settings(std::string_view codec, const cv::Mat& image,
                                                                  const ProcessingSettings& settings,
                                                                  bool is_animation_output) {
  std::string extension = ascii_lower(codec);
  // An input of only dots leaves nothing to find, so erase clears the whole string; "..PNG"
  // becomes "png".
  extension.erase(0, extension.find_first_not_of('.'));
  std::vector<unsigned char> bytes;
  bool ok = false;
  if (extension == "jpg" || extension == "jpeg") {
    const cv::Mat opaque = _flatten_cv_alpha_to_bgr(image);
    ok = cv::imencode(".jpg", opaque, bytes, {cv::IMWRITE_JPEG_QUALITY, settings.jpg_quality});
  } else if (extension == "png") {
    std::vector<int> params;
    // With an empty list OpenCV uses its own default compression.
    if (!is_animation_output && settings.output_format == OutputFormat::png)
      params = {cv::IMWRITE_PNG_COMPRESSION, settings.png_compression};
    ok = cv::imencode(".png", image, bytes, params);
  } else {
    ok = cv::imencode("." + extension, image, bytes);
  }
  return {ok, std::move(bytes)};
}

void log_write_error(Reporter& reporter, std::string_view name, const std::exception& error) {
  // what() of a filesystem_error can also carry paths, so only the system's reason joins the name
  // in the message.
  if (const auto* file_error = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
    reporter.log_message("log.image_save_error", "警告: 画像保存エラー {name} - {error}",
                         {{"name", std::string(name)}, {"error", file_error->code().message()}});
  } else {
    reporter.log_message("log.image_save_unexpected_error", "警告: 予期しない保存エラー {name} - {error}",
                         {{"name", std::string(name)}, {"error", error.what()}});
  }
}

}  // namespace vistrel
