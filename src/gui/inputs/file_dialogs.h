// The file and folder dialogs of the input list: sized for their columns, and
// writing sizes and dates in the program's language rather than the system's.
#pragma once

#include <QFileDialog>

namespace vistrel::gui {

// Applies to the toolkit's own dialog; a platform's native one keeps its ways.
void prepare_file_dialog(QFileDialog* dialog);

}  // namespace vistrel::gui
