// The dialogs a run shows over the main window: the completion dialog at the
// end, and the pause in which the user may edit intermediate frames. Both are
// modal and return when the user closes them.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "core/text/tr.h"

namespace vistrel::gui {

// The message with "Open Output Folder" and "OK". The open button closes the
// dialog when `open_output_folder` succeeds and leaves it open otherwise; OK,
// the close button, Return and Escape close it. Centred over `parent`, OK focused.
void show_completion_dialog(QWidget* parent, const Translator& translator, const std::string& message,
                            const std::function<bool()>& open_output_folder);

// Tells the user the intermediate frames may be edited now; "Open Output
// Folder" opens the input's folder and keeps the dialog open; "Continue" and
// the close button end the pause. No key closes it by accident.
void show_intermediate_edit_dialog(QWidget* parent, const Translator& translator,
                                   const std::function<void()>& open_output_folder);

}  // namespace vistrel::gui
