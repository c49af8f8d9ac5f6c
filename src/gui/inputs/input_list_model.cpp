/*
 * Holds the input paths together with the crops and ranges keyed to them, and changes them only
 * while no run is active. An edit asks accepts_changes first, then changes the fields, and calls
 * notify last, so observers read the finished state. The folder setters and the remembered frame
 * rates follow the same refusal but notify nobody. Crops and ranges are tied to inputs by the keys
 * of the crop items, which are built from the paths and the mode together.
 */
#include "gui/inputs/input_list_model.h"

#include <utility>

#include "core/inputs/input_list.h"
#include "core/trim/range_assignments.h"

namespace vistrel::gui {

InputListModel::InputListModel(const Translator& translator, std::function<bool()> run_active,
                               std::filesystem::path last_video_dir, std::filesystem::path last_image_dir)
    : translator_(translator),
      run_active_(std::move(run_active)),
      last_video_dir_(std::move(last_video_dir)),
      last_image_dir_(std::move(last_image_dir)) {}

std::vector<ManualCropItem> InputListModel::_manual_crop_items() const {
  return vistrel::_manual_crop_items(video_paths_, input_mode_, translator_);
}

int InputListModel::add_media_paths(const std::vector<std::string>& paths) {
  return add_paths(InputMode::media, paths);
}

int InputListModel::add_image_paths(const std::vector<std::string>& paths) {
  return add_paths(InputMode::images, paths);
}

int InputListModel::add_paths(InputMode kind, const std::vector<std::string>& paths) {
  if (!accepts_changes()) return 0;
  // The mode is set even when no path turns out to be new, so observers of nothing_changed can
  // still meet a changed mode.
  input_mode_ = kind;
  const int added =
      kind == InputMode::images ? append_image_paths(video_paths_, paths) : append_media_paths(video_paths_, paths);
  notify(added > 0 ? InputListEdit{InputListEdit::Kind::paths_changed, added}
                   : InputListEdit{InputListEdit::Kind::nothing_changed});
  return added;
}

bool InputListModel::remove_entries(const std::vector<int>& rows) {
  if (!accepts_changes()) return false;
  vistrel::remove_entries(video_paths_, rows);
  // The crop items below are built from the mode as well as the paths, so an emptied list loses
  // its mode first.
  if (video_paths_.empty()) input_mode_.reset();
  // An image sequence's key names all its images, so removing one image
  // drops the sequence's crop and range as well.
  const std::vector<ManualCropItem> items = _manual_crop_items();
  _prune_manual_crop_settings(manual_crop_settings_, items);
  prune_ranges(input_ranges_, items);
  notify({InputListEdit::Kind::paths_changed});
  return true;
}

bool InputListModel::clear() {
  if (!accepts_changes()) return false;
  video_paths_.clear();
  input_mode_.reset();
  manual_crop_settings_.clear();
  input_ranges_.clear();
  notify({InputListEdit::Kind::paths_changed});
  return true;
}

bool InputListModel::_set_manual_crop_for_key(const std::string& key, const std::optional<CropInfo>& crop_info) {
  if (!accepts_changes()) return false;
  // A key in the map therefore means a real crop. Observers are told even when there was no entry
  // to erase.
  if (_has_crop_info(crop_info)) manual_crop_settings_[key] = _normalize_crop_info(crop_info);
  else manual_crop_settings_.erase(key);
  notify({InputListEdit::Kind::crops_changed});
  return true;
}

bool InputListModel::set_input_range_for_key(const std::string& key, const std::optional<InputRange>& range) {
  if (!accepts_changes()) return false;
  // No range at all and a range without limits both end in the erase, so a stored range has
  // limits.
  if (range && range->limits()) input_ranges_[key] = *range;
  else input_ranges_.erase(key);
  notify({InputListEdit::Kind::ranges_changed});
  return true;
}

bool InputListModel::set_last_video_dir(const std::filesystem::path& folder) {
  if (!accepts_changes()) return false;
  last_video_dir_ = folder;
  return true;
}

bool InputListModel::set_last_image_dir(const std::filesystem::path& folder) {
  if (!accepts_changes()) return false;
  last_image_dir_ = folder;
  return true;
}

bool InputListModel::remember_media_fps_settings(const MediaFpsSettings& current) {
  if (!accepts_changes()) return false;
  vistrel::remember_media_fps_settings(saved_media_animation_fps_settings_, current);
  return true;
}

std::optional<MediaFpsSettings> InputListModel::take_media_fps_settings() {
  if (!accepts_changes()) return std::nullopt;
  // An empty result can also come from the refusal above; the rates put aside then stay for a
  // later call.
  return vistrel::take_media_fps_settings(saved_media_animation_fps_settings_);
}

void InputListModel::observe(Observer observer) { observers_.push_back(std::move(observer)); }

void InputListModel::notify(InputListEdit edit) {
  // Copy: an observer may register another while we walk the list.
  const auto observers = observers_;
  // An observer registered during this walk is not called for this edit.
  for (const auto& observer : observers) observer(edit);
}

}  // namespace vistrel::gui
