// The language choice at the end of the action row: English or Japanese for
// the next start. The language stays as it is while the program runs (every
// text, the log's included, is made in it), so a choice is written to
// settings.ini at once and told to the user in the chosen language.
#pragma once

#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "core/text/language.h"
#include "core/text/tr.h"

namespace vistrel::gui {

class LanguageChoice {
 public:
  LanguageChoice(std::filesystem::path settings_path, Language running, const Translator& translator,
                 QWidget* dialog_parent);

  // The caption and the choice list, in a row of their own.
  QWidget* build(QWidget* parent);
  QComboBox* combo() const { return combo_; }

  // The language settings.ini names for the next start.
  Language chosen() const { return chosen_; }
  void choose(Language language);

  // Shows the notice of a choice; tests put their own here.
  std::function<void(QMessageBox* notice)> show_notice;

 private:
  std::filesystem::path settings_path_;
  Language chosen_;
  const Translator& translator_;
  QPointer<QWidget> dialog_parent_;
  QPointer<QComboBox> combo_;
};

}  // namespace vistrel::gui
