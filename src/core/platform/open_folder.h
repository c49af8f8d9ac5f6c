// Showing a folder in the desktop's file manager: through the platform's
// opener programs, else the front end's own way. What the user is told about
// a failure is the front end's to say.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "core/platform/processes.h"

namespace vistrel::platform {

// How a front end opens a folder itself when no opener program could be
// started; true when the desktop took it.
using FolderOpener = std::function<bool(const std::filesystem::path& folder)>;

enum class FolderOpening { opened, not_a_folder, failed };

struct FolderOpenResult {
  FolderOpening outcome = FolderOpening::opened;
  // Why every way failed, one line per opener program.
  std::string error;
};

// Hands `folder` to the file manager, absolute, so that it can never be taken
// for an option of an opener program. An empty path or one that is not an
// existing folder is not handed over. An opener program that started and
// then failed is told to `later_failure`, on a thread of its own.
FolderOpenResult open_folder(const std::filesystem::path& folder, const FolderOpener& fallback = {},
                             const OpenerFailure& later_failure = {});

}  // namespace vistrel::platform
