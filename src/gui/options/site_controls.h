// The posting-site controls: the preset list, the selected preset kept in step
// with it, and the one-line notice of the active limits.
#pragma once

#include <QPointer>
#include <QRadioButton>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/sites/site_settings.h"

namespace vistrel::gui {

class VideoFrameExtractor;

class SiteControls {
 public:
  explicit SiteControls(VideoFrameExtractor& app) : app_(app) {}

  // The live selection: method, preset, manual entries and format as the controls hold them.
  SiteSelection live_site_selection() const;
  std::optional<SiteSettings> _get_active_site_settings() const;

  // Fills the list with the nine labels in the UI language and shows the selected one.
  void refresh_site_preset_options();
  // The user picked a label: its preset becomes the selected key.
  void on_site_preset_selected();
  // The selected key changed: refresh the list, then the format controls.
  void on_site_preset_change();
  // Shows the notice in "Optimize for Posting", removes it otherwise.
  void update_site_notice();

  // Each format with its radio button, in the order jpg, png, gif, webp.
  std::vector<std::pair<std::string, QPointer<QRadioButton>>> _get_output_format_widgets() const;

  // Label shown in the list -> preset key; rebuilt whenever the list is filled.
  std::map<std::string, std::string> site_preset_display_map;

 private:
  VideoFrameExtractor& app_;
};

}  // namespace vistrel::gui
