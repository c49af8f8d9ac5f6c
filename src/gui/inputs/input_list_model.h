// The input list as the window keeps it: the paths, whether they are videos or
// one image sequence, the manual crops and the ranges (in and out points)
// assigned to them, the media frame rates
// put aside while a sequence is listed, and the folders the file dialogs open
// in. A run reads a snapshot of the list taken at Start, so every edit is
// refused while one is active. Each accepted edit is told to the observers,
// which keep the list box, the crop and trim status and Start in step.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records/crop_info.h"
#include "core/crop/manual_crop_assignments.h"
#include "core/records/input_mode.h"
#include "core/records/input_range.h"
#include "core/settings/app_settings.h"
#include "core/text/tr.h"

namespace vistrel::gui {

// What an accepted edit did to the entries.
struct InputListEdit {
  enum class Kind {
    // Files were added, removed or cleared: the paths or their kind changed.
    paths_changed,
    // Only the manual crops assigned to listed inputs changed.
    crops_changed,
    // Only the ranges assigned to listed inputs changed.
    ranges_changed,
    // An add whose every path was listed already. The user still acted on
    // the list, so the status line answers, but the list box keeps its selection.
    nothing_changed,
  };
  Kind kind = Kind::paths_changed;
  // How many files an add listed; 0 for every other edit.
  int added = 0;
  friend bool operator==(const InputListEdit&, const InputListEdit&) = default;
};

class InputListModel {
 public:
  using Observer = std::function<void(InputListEdit)>;

  // `run_active` answers whether a run is active; `translator` names the crop items.
  InputListModel(const Translator& translator, std::function<bool()> run_active,
                 std::filesystem::path last_video_dir, std::filesystem::path last_image_dir);
  InputListModel(const InputListModel&) = delete;
  InputListModel& operator=(const InputListModel&) = delete;

  const std::vector<std::string>& video_paths() const { return video_paths_; }
  // Nothing while the list has never held files or was emptied.
  std::optional<InputMode> input_mode() const { return input_mode_; }
  const ManualCropMap& manual_crop_settings() const { return manual_crop_settings_; }
  const InputRangeMap& input_ranges() const { return input_ranges_; }
  const std::optional<MediaFpsSettings>& _saved_media_animation_fps_settings() const {
    return saved_media_animation_fps_settings_;
  }
  const std::filesystem::path& last_video_dir() const { return last_video_dir_; }
  const std::filesystem::path& last_image_dir() const { return last_image_dir_; }
  // What can be cropped: one item per video, or one for the whole image sequence.
  std::vector<ManualCropItem> _manual_crop_items() const;

  bool accepts_changes() const { return !run_active_(); }

  // Each edit below does nothing while a run is active, and then answers 0 or false.

  // Adding files makes the list one of their kind: a list of the other kind
  // must have been cleared first (the window asks the user). Videos keep the
  // order of adding; images are kept in natural order. Returns how many were
  // new; observers hear of every accepted add, also one that added nothing.
  int add_media_paths(const std::vector<std::string>& paths);
  int add_image_paths(const std::vector<std::string>& paths);
  // Removes the rows (indices outside the list are ignored). Crops and ranges
  // whose input left the list are dropped; a list left empty has no kind any more.
  bool remove_entries(const std::vector<int>& rows);
  // Empties the list and forgets its kind, every crop and every range.
  bool clear();
  // Stores the crop normalised, or drops the assignment when it crops nothing.
  bool _set_manual_crop_for_key(const std::string& key, const std::optional<CropInfo>& crop_info);
  // Stores the range, or drops the assignment when it leaves nothing out.
  bool set_input_range_for_key(const std::string& key, const std::optional<InputRange>& range);

  bool set_last_video_dir(const std::filesystem::path& folder);
  bool set_last_image_dir(const std::filesystem::path& folder);

  // The media frame rates to return to when the image sequence leaves the
  // list; repeated remembering keeps the first ones. Taking forgets them.
  bool remember_media_fps_settings(const MediaFpsSettings& current);
  std::optional<MediaFpsSettings> take_media_fps_settings();

  // Observers run after each accepted edit, in the order they were registered.
  void observe(Observer observer);

 private:
  int add_paths(InputMode kind, const std::vector<std::string>& paths);
  void notify(InputListEdit edit);

  const Translator& translator_;
  std::function<bool()> run_active_;
  std::vector<std::string> video_paths_;
  std::optional<InputMode> input_mode_;
  ManualCropMap manual_crop_settings_;
  InputRangeMap input_ranges_;
  std::optional<MediaFpsSettings> saved_media_animation_fps_settings_;
  std::filesystem::path last_video_dir_;
  std::filesystem::path last_image_dir_;
  std::vector<Observer> observers_;
};

}  // namespace vistrel::gui
