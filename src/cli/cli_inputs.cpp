/*
 * Turns the paths given on the command line into the run's input list and then tests a requested
 * range against that list. resolve_cli_inputs rewrites video_paths in place, folders replaced by
 * their files, and stores crop and range under keys made from the result. range_outside_inputs
 * reads the same video_paths, so it expects the resolved list. Both treat images as one sequence
 * and media files as separate inputs.
 */
#include "cli/cli_inputs.h"

#include <filesystem>
#include <system_error>

#include "core/crop/manual_crop_assignments.h"
#include "core/inputs/dropped_paths.h"
#include "core/inputs/input_list.h"
#include "core/pipeline/image_sequence.h"
#include "core/platform/paths.h"
#include "core/text/time_text.h"
#include "core/trim/frame_positions.h"
#include "core/trim/input_extent.h"

namespace vistrel::cli {

std::vector<std::string> resolve_cli_inputs(CliOptions& options, Reporter& reporter) {
  ProcessingSettings& s = options.settings;
  const bool images = s.input_mode == InputMode::images;
  std::vector<std::string> named;
  std::vector<std::string> empty_folders;
  // The list is made as the window makes it, from the paths' text.
  for (const std::filesystem::path& path : s.video_paths) {
    const std::string input = path_text(path);
    std::error_code ec;
    // A path that does not exist or cannot be examined also lands here, since the error code keeps
    // is_directory from throwing, and goes on as a named file.
    if (!std::filesystem::is_directory(path, ec)) {
      named.push_back(input);
      continue;
    }
    SupportedFiles found = _collect_supported_files_from_folder(input, reporter);
    const std::vector<std::string>& files = images ? found.images : found.media;
    if (files.empty()) empty_folders.push_back(input);
    named.insert(named.end(), files.begin(), files.end());
  }

  std::vector<std::string> list;
  if (images) append_image_paths(list, named);
  else append_media_paths(list, named);
  s.video_paths.clear();
  for (const std::string& input : list) s.video_paths.push_back(path_from_text(input));

  // One manual crop and one range for every input, or for the whole sequence.
  std::vector<std::string> keys;
  // A sequence has a single key made from the whole list, so the keys can only be built once the
  // list is in its final order; an empty list gets none.
  if (images) {
    if (!list.empty()) keys.push_back(_manual_crop_key_for_images(list));
  } else {
    for (const auto& input : list) keys.push_back(_manual_crop_key_for_media(input));
  }
  for (const std::string& key : keys) {
    if (options.crop) s.manual_crop_settings[key] = *options.crop;
    if (options.range) s.input_ranges[key] = *options.range;
  }
  return empty_folders;
}

std::optional<std::string> range_outside_inputs(const CliOptions& options) {
  if (!options.range) return std::nullopt;
  const InputRange& range = *options.range;
  const ProcessingSettings& s = options.settings;
  if (s.input_mode == InputMode::images) {
    const auto count = static_cast<long long>(_image_sequence_sources(s.video_paths).size());
    if (images_inside(count, range).count > 0) return std::nullopt;
    // The range starts at 0 for the first image, so a start stored as 4 is shown as image 5.
    const long long first = static_cast<long long>(range.start.value_or(0.0)) + 1;
    return "the range from image " + std::to_string(first) + " holds none of the " + std::to_string(count) +
           " image(s)";
  }
  const std::string bounds = format_time_text(range.start.value_or(0.0)) + " to " +
                             (range.end ? format_time_text(*range.end) : std::string("the end"));
  std::optional<std::pair<std::filesystem::path, double>> longest;
  for (const auto& input : s.video_paths) {
    const auto extent = probe_media_range(input, range);
    // An input that cannot be read before the run fails in it with its own reason.
    if (!extent || extent->holds_range) return std::nullopt;
    // Only a strictly longer input replaces the one held, so among equal lengths the first is
    // named.
    if (!longest || extent->length_seconds > longest->second) longest = {input, extent->length_seconds};
  }
  if (!longest) return std::nullopt;
  const std::string name = path_text(longest->first.filename());
  const std::string length = format_time_text(longest->second);
  if (s.video_paths.size() == 1) return "the range " + bounds + " holds no frame of " + name + ", which lasts " + length;
  return "the range " + bounds + " holds no frame of any input; the longest, " + name + ", lasts " + length;
}

}  // namespace vistrel::cli
