/*
 * Checks that a path is an existing folder, makes it absolute and offers it first to the opener
 * programs and then to the caller's fallback.
 */
#include "core/platform/open_folder.h"

#include <system_error>

#include "core/platform/paths.h"
#include "core/platform/processes.h"

namespace vistrel::platform {

FolderOpenResult open_folder(const std::filesystem::path& folder, const FolderOpener& fallback,
                             const OpenerFailure& later_failure) {
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return {FolderOpening::not_a_folder, {}};
  std::string error;
  const std::filesystem::path absolute = absolute_normal_path(folder);
  // The fallback runs only when open_in_file_manager returns false; a default result means opened.
  if (open_in_file_manager(absolute, &error, later_failure) || (fallback && fallback(absolute))) return {};
  return {FolderOpening::failed, error};
}

}  // namespace vistrel::platform
