#include "cli/cli_inputs.h"

#include <filesystem>
#include <system_error>

#include "core/crop/manual_crop_assignments.h"
#include "core/inputs/dropped_paths.h"
#include "core/inputs/input_list.h"
#include "core/platform/paths.h"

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

  if (options.crop && !list.empty()) {
    // One manual crop for every input, or for the whole sequence.
    if (images) {
      s.manual_crop_settings[_manual_crop_key_for_images(list)] = *options.crop;
    } else {
      for (const auto& input : list) s.manual_crop_settings[_manual_crop_key_for_media(input)] = *options.crop;
    }
  }
  return empty_folders;
}

}  // namespace vistrel::cli
