// The files the window is started with (`vistrel FILE...`, and "Open with" in
// a file manager): they go into the input list as a drop of them would, and
// the log says they came from the command line.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "gui/app/video_frame_extractor.h"

namespace vistrel::gui {

// The paths among the program's arguments (all after the program's name,
// once Qt has taken its own options), made absolute against the current folder.
std::vector<std::string> launch_file_paths(const QStringList& arguments);

// Adds the files of `arguments` to the input list under the rules of a drop;
// nothing happens when there are none.
void open_launch_files(VideoFrameExtractor& app, const QStringList& arguments);

}  // namespace vistrel::gui
