#include "gui/widgets/fonts.h"

#include <QApplication>
#include <QFontDatabase>

#include "core/platform/system_locale.h"

namespace vistrel::gui {
namespace {

const QStringList WINDOWS_UI_FAMILIES = {"Yu Gothic UI", "Meiryo UI", "Meiryo", "Segoe UI", "MS UI Gothic"};
const QStringList WINDOWS_MONO_FAMILIES = {"Consolas", "Courier New"};
// Han characters look Japanese only in a Japanese face; fontconfig's own
// fallback may pick a Chinese one.
const QStringList JAPANESE_FALLBACK_FAMILIES = {"Noto Sans CJK JP", "Noto Sans JP", "IPAexGothic", "IPAGothic"};

int point_size_or_ten(const QFont& font) {
  const int size = font.pointSize();
  return size > 0 ? size : 10;
}

}  // namespace

QString first_installed_family(const QStringList& installed, const QStringList& preferred) {
  for (const QString& wanted : preferred)
    for (const QString& family : installed)
      if (family.compare(wanted, Qt::CaseInsensitive) == 0) return family;
  return {};
}

FontSet configure_fonts(Language language) {
  QFont base = QApplication::font();
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QStringList installed = QFontDatabase::families();
  QString japanese;

  if (platform::uses_windows_font_families()) {
    const QString ui_family = first_installed_family(installed, WINDOWS_UI_FAMILIES);
    if (!ui_family.isEmpty()) {
      base.setFamily(ui_family);
      const QString mono_family = first_installed_family(installed, WINDOWS_MONO_FAMILIES);
      fixed.setFamily(mono_family.isEmpty() ? ui_family : mono_family);
    }
  } else {
    japanese = first_installed_family(installed, JAPANESE_FALLBACK_FAMILIES);
    if (language == Language::ja && !japanese.isEmpty()) base.setFamilies({base.family(), japanese});
  }
  QApplication::setFont(base);

  FontSet fonts;
  fonts.default_font = base;
  fonts.text = base;
  // The log's text: the usual sans-serif default here is so wide that the run
  // header's 50-character separator wraps in the log at the window's start
  // size. The Japanese family's Latin letters are narrower, and it draws
  // Japanese log lines in Japanese forms.
  if (!japanese.isEmpty()) fonts.text.setFamilies({japanese, base.family()});
  fonts.heading = base;
  fonts.heading.setBold(true);
  fonts.small = base;
  const int size = point_size_or_ten(base);
  if (size > 8) fonts.small.setPointSize(size - 1);
  fonts.emphasis = base;
  fonts.emphasis.setBold(true);
  fonts.mono = fixed;
  return fonts;
}

}  // namespace vistrel::gui
