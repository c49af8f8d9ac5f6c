// What a drop on the input list adds: folders expanded one level, paths sorted
// into media files and images, and the one kind that may be added.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vistrel {

class Reporter;

struct SupportedFiles {
  std::vector<std::string> media;
  std::vector<std::string> images;
};

// The regular files directly inside `folder`, in natural order of their names,
// split by suffix; other files are skipped. A folder that cannot be listed is
// logged and gives nothing.
SupportedFiles _collect_supported_files_from_folder(const std::string& folder, Reporter& reporter);

// Per drop, in drop order.
struct DroppedPaths {
  std::vector<std::string> media;
  std::vector<std::string> images;
  std::vector<std::string> missing;      // paths that do not exist
  std::vector<std::string> unsupported;  // other files, and folders without a supported file
  // The given paths that brought media files and images: the files, and the
  // folders holding them (a folder of both kinds is in both).
  std::vector<std::string> media_sources;
  std::vector<std::string> image_sources;
};

// Blank-only entries are skipped; surrounding blanks are removed.
DroppedPaths sort_dropped_paths(const std::vector<std::string>& paths, Reporter& reporter);

// The input list's side of a drop.
struct DropTargets {
  // Each returns the number of entries actually added (0 when the user
  // declined to replace a list of the other kind).
  std::function<int(const std::vector<std::string>&)> add_videos_to_list;
  std::function<int(const std::vector<std::string>&)> add_images_to_list;
  std::function<void(const std::string& folder)> set_last_video_dir;
  std::function<void(const std::string& folder)> set_last_image_dir;
};

// Where the paths come from. The log names it, so that files given when the
// program was started are not taken for a drop. A command line is told in
// one line per outcome, with the kind of files it added, and names each path
// it skips or that a refused mix holds, since nobody saw what was given.
enum class AddedPathsOrigin { drop, command_line };

// Adds the dropped paths through `targets` and logs the outcome; videos and
// images dropped together add nothing. Unexpected failures are logged, never raised.
void add_dropped_paths(const std::vector<std::string>& paths, Reporter& reporter, const DropTargets& targets,
                       AddedPathsOrigin origin = AddedPathsOrigin::drop);

}  // namespace vistrel
