// Opening a folder in the file manager from the window.
#pragma once

#include <string_view>

namespace vistrel {
class Reporter;
}

namespace vistrel::gui {

// As the core's open_folder, with Qt's own URL handling as the last way to
// reach the file manager when no opener program could be started.
bool open_folder_in_desktop(std::string_view path, Reporter& reporter);

}  // namespace vistrel::gui
