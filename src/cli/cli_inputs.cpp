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
  for (const std::string& input : s.video_paths) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path_from_text(input), ec)) {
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
  s.video_paths = std::move(list);

  if (options.crop && !s.video_paths.empty()) {
    // One manual crop for every input, or for the whole sequence.
    if (images) {
      s.manual_crop_settings[_manual_crop_key_for_images(s.video_paths)] = *options.crop;
    } else {
      for (const auto& input : s.video_paths) s.manual_crop_settings[_manual_crop_key_for_media(input)] = *options.crop;
    }
  }
  return empty_folders;
}

}  // namespace vistrel::cli
