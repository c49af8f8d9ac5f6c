/*
 * Builds the language row and carries out a choice made in it. A pick in the list reaches
 * choose(), which records it, brings the list into line, stores the setting and then shows a
 * notice. The running translator is left alone; only the notice uses one made for the new
 * language.
 */
#include "gui/app/language_choice.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/settings/app_settings.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/layout_parts.h"
#include "gui/widgets/modal.h"
#include "gui/widgets/qt_text.h"

namespace vistrel::gui {
namespace {

// Each language under its own name, as language lists name them.
struct LanguageEntry {
  Language language;
  const char* name;
};
// Feeds both the list and the name in the notice; a language without an entry here cannot be
// picked.
constexpr LanguageEntry LANGUAGES[] = {{Language::en, "English"}, {Language::ja, "日本語"}};

const char* name_of(Language language) {
  for (const LanguageEntry& entry : LANGUAGES)
    if (entry.language == language) return entry.name;
  return "";
}

}  // namespace

// The translator is kept by reference and must outlive this object. chosen_ starts as the running
// language, so picking that one first does nothing.
LanguageChoice::LanguageChoice(std::filesystem::path settings_path, Language running, const Translator& translator,
                               QWidget* dialog_parent)
    : settings_path_(std::move(settings_path)), chosen_(running), translator_(translator), dialog_parent_(dialog_parent) {
  show_notice = [](QMessageBox* notice) { exec_modal(notice); };
}

QWidget* LanguageChoice::build(QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName("language_row");
  auto* line = layout::hbox(row);
  auto* caption = layout::label(row, text_of(translator_, "label.language", "言語:"));
  auto* combo = new QComboBox(row);
  combo->setObjectName("language_combo");
  for (const LanguageEntry& entry : LANGUAGES) {
    // The item carries the enum value, so the order of the table is free to differ from that of
    // the enum.
    combo->addItem(QString::fromUtf8(entry.name), static_cast<int>(entry.language));
    if (entry.language == chosen_) combo->setCurrentIndex(combo->count() - 1);
  }
  combo->setToolTip(text_of(translator_, "tooltip.language",
                            "ウィンドウとログの言語です。選んだ言語は次回の起動から使われます。"));
  caption->setBuddy(combo);
  line->addWidget(caption);
  line->addWidget(combo);
  // activated fires for the user's picks only, so the setCurrentIndex in choose() does not call
  // back into it. The connection ends with the row, but this object must live as long as the row
  // does.
  QObject::connect(combo, &QComboBox::activated, row,
                   [this, combo](int index) { choose(static_cast<Language>(combo->itemData(index).toInt())); });
  combo_ = combo;
  return row;
}

void LanguageChoice::choose(Language language) {
  if (language == chosen_) return;
  chosen_ = language;
  // Matters when choose() is called from code; after a pick the list already stands there. combo_
  // turns null once the row is destroyed.
  if (combo_) combo_->setCurrentIndex(combo_->findData(static_cast<int>(language)));
  store_language_setting(settings_path_, language);
  // Told in the chosen language: the user has just said it is the one they read.
  const Translator chosen(language);
  auto* notice = new QMessageBox(
      QMessageBox::Information, qt_text(chosen.tr("msg.language_changed_title", "言語")),
      qt_text(chosen.tr("msg.language_changed_body",
                        "次回の起動から{language}で表示します。それまでは今の言語のままです。",
                        {{"language", std::string(name_of(language))}})),
      QMessageBox::Ok, dialog_parent_);
  // Comes last, so the setting has been handed over for storing before a modal notice waits for
  // the user.
  show_notice(notice);
}

}  // namespace vistrel::gui
