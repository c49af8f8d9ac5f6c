// The posting-site rows of the processing section: the preset list, the
// selected preset kept in step with it, the one-line notice of the active
// limits and the manual limit entries.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <map>
#include <optional>
#include <string>

#include "core/sites/site_settings.h"
#include "core/text/language.h"
#include "core/text/tr.h"
#include "gui/options/option_values.h"
#include "gui/widgets/fonts.h"

namespace vistrel::gui {

struct SiteWidgets {
  QPointer<QWidget> site_options_frame;
  QPointer<QComboBox> site_preset_combo;
  QPointer<QLabel> output_notice_label;
  QPointer<QWidget> manual_site_frame;
};

class SiteControls {
 public:
  SiteControls(OptionValues& values, const Translator& translator, const FontSet& fonts, Language language)
      : values_(values), translator_(translator), fonts_(fonts), language_(language) {}
  SiteControls(const SiteControls&) = delete;
  SiteControls& operator=(const SiteControls&) = delete;

  // Builds the site rows, hidden, inside the processing section (option_groups_layout.cpp).
  QWidget* build_site_options(QWidget* parent);
  const SiteWidgets& widgets() const { return widgets_; }

  // The live selection: method, preset, manual entries and format as the controls hold them.
  SiteSelection live_site_selection() const;
  std::optional<SiteSettings> _get_active_site_settings() const;

  // Fills the list with the nine labels in the UI language and shows the selected one.
  void refresh_site_preset_options();
  // The user picked a label: its preset becomes the selected key.
  void on_site_preset_selected();
  // Shows the notice in "Optimize for Posting", removes it otherwise.
  void update_site_notice();
  // The site rows, and the manual limits among them, as the option rules decide.
  void show_site_rows(bool site_options_shown, bool manual_site_shown);

 private:
  OptionValues& values_;
  const Translator& translator_;
  const FontSet& fonts_;
  Language language_;
  SiteWidgets widgets_;
  // Label shown in the list -> preset key; rebuilt whenever the list is filled.
  std::map<std::string, std::string> site_preset_display_map;
};

}  // namespace vistrel::gui
