// The folder the outputs go to, and the folder the next folder dialog opens
// in. Like the input list it is part of what Start takes, so a change is
// refused while a run is active; observers hear of every accepted change.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace vistrel::gui {

class OutputFolderChoice {
 public:
  // `run_active` answers whether a run is active.
  OutputFolderChoice(std::filesystem::path output_folder, std::filesystem::path last_output_dir,
                     std::function<bool()> run_active);
  OutputFolderChoice(const OutputFolderChoice&) = delete;
  OutputFolderChoice& operator=(const OutputFolderChoice&) = delete;

  const std::filesystem::path& output_folder() const { return output_folder_; }
  const std::filesystem::path& last_output_dir() const { return last_output_dir_; }

  bool accepts_changes() const { return !run_active_(); }

  // The user's choice becomes the output folder and where the dialog opens
  // next time. False, and nothing changes, while a run is active.
  bool choose(const std::filesystem::path& folder);

  // Observers run after each accepted change, in the order they were registered.
  void observe(std::function<void()> observer);

 private:
  std::filesystem::path output_folder_;
  std::filesystem::path last_output_dir_;
  std::function<bool()> run_active_;
  std::vector<std::function<void()>> observers_;
};

}  // namespace vistrel::gui
