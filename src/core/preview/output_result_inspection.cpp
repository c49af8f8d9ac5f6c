/*
 * Builds the one-line description of an output file and, when the file is small enough, loads its
 * bytes for the preview. Preparation reads the bytes first and lends them to the inspection, which
 * then works from them where it can and from the path otherwise. The inspection collects text
 * parts in display order and joins them at whichever exit it takes, so a file that cannot be read
 * as a picture still gets a shorter line. Failures show up as missing values or missing parts.
 */
#include "core/preview/output_result_inspection.h"

#include <cmath>
#include <fstream>

#include "core/imaging/image_header.h"
#include "core/platform/paths.h"
#include "core/preview/output_result_picture.h"
#include "core/preview/output_result_size.h"
#include "core/text/time_text.h"

namespace fs = std::filesystem;

namespace vistrel {

// Adds up the frames' own durations when there are few enough to walk, counting missing or
// negative ones as 0. If that gives nothing, the length comes from the metadata's frame rate: 48
// frames at 24 fps make 2.0 seconds.
std::optional<double> _read_animation_duration_seconds(const AnimatedImageReader& animation, int frame_count,
                                                       const InputMetadata* metadata) {
  long long total_ms = 0;
  if (frame_count <= OUTPUT_RESULT_DURATION_WALK_MAX_FRAMES) {
    const int frames = std::min(frame_count, animation.frame_count());
    for (int i = 0; i < frames; ++i) total_ms += std::max(animation.frame_duration_ms(i).value_or(0), 0);
  }
  if (total_ms > 0) return static_cast<double>(total_ms) / 1000.0;
  if (metadata && metadata->animation_fps && *metadata->animation_fps > 0)
    return static_cast<double>(frame_count) / *metadata->animation_fps;
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> _read_output_result_preview_bytes(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // The size is checked before anything is allocated, so an oversized file costs no memory.
  // Callers then go by the path.
  if (ec || size > OUTPUT_RESULT_PREVIEW_MAX_BYTES) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(size);
  // An empty file skips the read and gives an empty vector, which is different from the missing
  // value of a failure.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    return std::nullopt;
  // A file that grew while being read would be cut here; it is shown as it was.
  return bytes;
}

namespace {

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// The part of the input the output was made from.
std::string range_text(const RangeUsed& range, const Translator& translator) {
  // The start counts from zero and the end is exclusive, so only the start is raised by one: start
  // 4 and end 10 read as images 5 to 10.
  if (range.image_sequence)
    return translator.tr("label.output_result_image_range", "画像 {first}～{last}枚目",
                         {{"first", std::llround(range.start) + 1}, {"last", std::llround(range.end)}});
  return translator.tr("label.output_result_range", "範囲 {start}～{end}",
                       {{"start", format_time_text(range.start)}, {"end", format_time_text(range.end)}});
}

std::string suffix_in_capitals(const fs::path& path) {
  std::string suffix = path_text(path.extension());
  if (!suffix.empty() && suffix.front() == '.') suffix.erase(0, 1);
  for (char& c : suffix)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return suffix;
}

}  // namespace

OutputResultSummary _inspect_output_result_file(const fs::path& path, const InputMetadata* metadata,
                                                std::optional<int> output_count, const Translator& translator,
                                                const std::vector<std::uint8_t>* bytes) {
  std::vector<std::string> parts{path_text(path.filename())};
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // If the size cannot be read, that part is left out and the inspection goes on.
  if (!ec) parts.push_back(_format_output_result_size(size));
  // Captures by reference, so each return joins the parts gathered up to that moment.
  auto line = [&] { return OutputResultSummary{path, join(parts, " / ")}; };

  const std::optional<OutputResultFormat> format = bytes ? sniff_output_result_format(*bytes)
                                                         : sniff_output_result_format(path);
  cv::Size dimensions;
  int frame_count = 1;
  std::unique_ptr<AnimatedImageReader> animation;
  try {
    if (format && is_animation_format(*format)) {
      animation = bytes ? open_animated_image(*bytes) : open_animated_image(path);
      dimensions = animation->canvas_size();
      // Kept at 1 or more, so an animation reporting no frames is described like a still picture.
      frame_count = std::max(animation->frame_count(), 1);
    } else {
      // Stills are measured from the path even when the bytes are at hand.
      const std::optional<cv::Size> still = read_image_size(path);
      if (!still) return line();
      dimensions = *still;
    }
  } catch (const std::exception&) {
    // Not a picture we can read: the line keeps what is known without it.
    return line();
  }

  const std::string format_name = format ? output_result_format_name(*format) : suffix_in_capitals(path);
  // The format goes right after the file name, ahead of the size: name / format / size /
  // dimensions. The name is already in the list, so the position is valid even when the size is
  // missing.
  if (!format_name.empty()) parts.insert(parts.begin() + 1, format_name);
  parts.push_back(std::to_string(dimensions.width) + "x" + std::to_string(dimensions.height));

  // An animated format with a single frame falls through to the still-picture wording below.
  if (animation && frame_count > 1) {
    parts.push_back(translator.tr("label.output_result_frames", "{count}フレーム", {{"count", frame_count}}));
    const std::optional<double> seconds = _read_animation_duration_seconds(*animation, frame_count, metadata);
    if (seconds && *seconds != 0)
      parts.push_back(translator.tr("label.output_result_duration", "{seconds:.1f}秒", {{"seconds", *seconds}}));
    if (metadata && metadata->range) parts.push_back(range_text(*metadata->range, translator));
    return line();
  }
  // The caller's count wins over the metadata's number of extracted images. Without either, or
  // with a count below 1, the line says nothing about it.
  const std::optional<int> count = output_count ? output_count
                                   : metadata   ? std::optional<int>(metadata->extracted)
                                                : std::nullopt;
  if (count && *count > 1) {
    parts.push_back(translator.tr("label.output_result_first_of_count", "先頭表示 / 出力 {count}枚",
                                  {{"count", *count}}));
  } else if (count && *count == 1) {
    parts.push_back(translator.tr("label.output_result_image_count", "出力 {count}枚", {{"count", *count}}));
  }
  if (metadata && metadata->range) parts.push_back(range_text(*metadata->range, translator));
  return line();
}

std::optional<PreparedOutputResult> prepare_output_result(const fs::path& path, const InputMetadata* metadata,
                                                          std::optional<int> output_count,
                                                          const Translator& translator) {
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return std::nullopt;
  PreparedOutputResult prepared;
  prepared.preview_bytes = _read_output_result_preview_bytes(path);
  // The pointer refers to the vector inside the result being built, which outlives this call. It
  // is null when the bytes were too large or unreadable, and the file is then inspected through
  // its path.
  prepared.summary = _inspect_output_result_file(path, metadata, output_count, translator,
                                                 prepared.preview_bytes ? &*prepared.preview_bytes : nullptr);
  return prepared;
}

}  // namespace vistrel
