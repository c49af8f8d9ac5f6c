/*
 * Keeps the output folder and the folder the dialog opens in, which start out separately and
 * become the same with each accepted choice.
 */
#include "gui/inputs/output_folder_choice.h"

#include <utility>

namespace vistrel::gui {

OutputFolderChoice::OutputFolderChoice(std::filesystem::path output_folder, std::filesystem::path last_output_dir,
                                       std::function<bool()> run_active)
    : output_folder_(std::move(output_folder)),
      last_output_dir_(std::move(last_output_dir)),
      run_active_(std::move(run_active)) {}

bool OutputFolderChoice::choose(const std::filesystem::path& folder) {
  if (!accepts_changes()) return false;
  last_output_dir_ = folder;
  output_folder_ = folder;
  // Both folders are already updated when observers run. The copy keeps the walk valid if one of
  // them registers another.
  const auto observers = observers_;
  for (const auto& observer : observers) observer();
  return true;
}

void OutputFolderChoice::observe(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

}  // namespace vistrel::gui
