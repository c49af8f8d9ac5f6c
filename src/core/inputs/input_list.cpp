/*
 * Keeps the input list free of equal paths and in its proper order, and holds the media frame
 * rates while an image sequence is in use. The functions have no state of their own: the list and
 * the saved settings belong to the caller and are changed in place.
 */
#include "core/inputs/input_list.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "core/inputs/natural_sort.h"

namespace vistrel {
namespace {

// Also drops repeats within `paths`: adding b, a, b to a list holding a appends one b and returns
// 1.
int append_new(std::vector<std::string>& list, std::span<const std::string> paths) {
  std::unordered_set<std::string_view> present(list.begin(), list.end());
  // `list` may reallocate while we append; keep the views on the caller's strings.
  std::unordered_set<std::string_view> added;
  std::vector<std::string> fresh;
  for (const std::string& path : paths) {
    if (present.contains(path) || added.contains(path)) continue;
    added.insert(path);
    fresh.push_back(path);
  }
  list.insert(list.end(), fresh.begin(), fresh.end());
  return static_cast<int>(fresh.size());
}

}  // namespace

int append_media_paths(std::vector<std::string>& list, std::span<const std::string> paths) {
  return append_new(list, paths);
}

int append_image_paths(std::vector<std::string>& list, std::span<const std::string> paths) {
  std::vector<std::string> ordered(paths.begin(), paths.end());
  natural_sort(ordered);
  const int added = append_new(list, ordered);
  // Sorted again as a whole, since new images may belong between older ones.
  if (added > 0) natural_sort(list);
  return added;
}

void remove_entries(std::vector<std::string>& list, std::span<const int> indices) {
  std::vector<int> order(indices.begin(), indices.end());
  // Deleting from the back keeps the smaller indices valid, and repeats are removed so that none
  // deletes a neighbour: 1, 3, 1 on a, b, c, d becomes 3, 1 and leaves a, c.
  std::sort(order.begin(), order.end(), std::greater<>());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  for (int index : order)
    if (index >= 0 && static_cast<std::size_t>(index) < list.size()) list.erase(list.begin() + index);
}

bool input_mode_switch_needed(const std::vector<std::string>& list, std::optional<InputMode> current,
                              InputMode wanted) {
  return !list.empty() && current.has_value() && *current != wanted;
}

std::string _input_mode_label(std::optional<InputMode> mode, const Translator& translator) {
  if (mode == InputMode::images) return translator.tr("label.input_images", "画像");
  return translator.tr("label.input_media", "動画・アニメーション");
}

MediaFpsSettings image_sequence_fps_settings() { return {"custom", 24, "custom", 24}; }

void remember_media_fps_settings(std::optional<MediaFpsSettings>& saved, const MediaFpsSettings& current) {
  // A second call may already carry the image sequence's own rates, which must not replace the
  // kept ones.
  if (!saved) saved = current;
}

std::optional<MediaFpsSettings> take_media_fps_settings(std::optional<MediaFpsSettings>& saved) {
  std::optional<MediaFpsSettings> kept = std::move(saved);
  // A moved-from optional still counts as holding a value, so without the reset the next remember
  // call would keep nothing new.
  saved.reset();
  return kept;
}

}  // namespace vistrel
