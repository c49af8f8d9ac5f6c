// The input list: path strings exactly as the dialog or the drop gave them,
// never two equal ones. Videos keep the order of adding; the images of a
// sequence are always kept in natural order.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/input_mode.h"
#include "core/settings/app_settings.h"
#include "core/text/tr.h"

namespace vistrel {

// Appends, in the given order, each path that no entry equals as a string.
// Returns how many were added.
int append_media_paths(std::vector<std::string>& list, std::span<const std::string> paths);
// Appends the new paths and re-sorts the whole list naturally (stable).
int append_image_paths(std::vector<std::string>& list, std::span<const std::string> paths);
// Deletes the entries at `indices`; indices outside the list are ignored.
void remove_entries(std::vector<std::string>& list, std::span<const int> indices);

// True when the list holds files of the other kind, so that adding files of
// `wanted` needs the user's consent to clear it first.
bool input_mode_switch_needed(const std::vector<std::string>& list, std::optional<InputMode> current,
                              InputMode wanted);

// "image files" / "video/animation files", as the switch question names the kinds.
std::string _input_mode_label(std::optional<InputMode> mode, const Translator& translator);

// The frame-rate settings an image sequence runs with: custom 24 fps for both formats.
MediaFpsSettings image_sequence_fps_settings();
// Keeps `current` as the media settings to come back to, unless some are kept
// already (repeated application keeps the first ones).
void remember_media_fps_settings(std::optional<MediaFpsSettings>& saved, const MediaFpsSettings& current);
// The kept media settings, which are forgotten; nothing when none were kept.
std::optional<MediaFpsSettings> take_media_fps_settings(std::optional<MediaFpsSettings>& saved);

}  // namespace vistrel
