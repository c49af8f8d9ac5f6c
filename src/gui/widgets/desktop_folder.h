// Opening a folder in the file manager from the window.
#pragma once

#include <memory>
#include <string_view>

namespace vistrel {
class Reporter;
class UiDispatchQueue;
}

namespace vistrel::gui {

// True when the folder was handed to the file manager: through the
// platform's opener programs, else Qt's own URL handling. An empty path, a
// folder that does not exist and a failure of every way are each told in an
// error box, which waits for the user. An opener that started and failed
// afterwards (no file manager for folders) is told in the log, through
// `queue`, so that the line is dropped once the window is gone.
bool open_folder_in_desktop(std::string_view path, Reporter& reporter, std::shared_ptr<UiDispatchQueue> queue);

}  // namespace vistrel::gui
