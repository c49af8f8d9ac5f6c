/*
 * Turns command line arguments into absolute paths and hands them to the window in one call,
 * without checking that the files exist.
 */
#include "gui/app/launch_files.h"

#include <filesystem>

#include "core/platform/paths.h"

namespace vistrel::gui {

std::vector<std::string> launch_file_paths(const QStringList& arguments) {
  std::vector<std::string> paths;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const std::string argument = arguments[i].toStdString();
    if (argument.empty()) continue;
    // The list shows and remembers folders by absolute path, as a drop gives them.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path_from_text(argument), ec);
    // Normalizing works on the text alone: "clips/../a.mp4" loses its detour, and links are not
    // followed. If no absolute path can be made, the argument is kept as typed.
    paths.push_back(ec ? argument : path_text(absolute.lexically_normal()));
  }
  return paths;
}

void open_launch_files(VideoFrameExtractor& app, const QStringList& arguments) {
  const std::vector<std::string> paths = launch_file_paths(arguments);
  if (!paths.empty()) app.open_files(paths);
}

}  // namespace vistrel::gui
