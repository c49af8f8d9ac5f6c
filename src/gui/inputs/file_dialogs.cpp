#include "gui/inputs/file_dialogs.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QSplitter>
#include <QTreeView>

#include "gui/widgets/window_fit.h"

namespace vistrel::gui {
namespace {

// The columns of the toolkit's file list.
constexpr int SIZE_COLUMN = 1;
constexpr int TYPE_COLUMN = 2;
constexpr int DATE_COLUMN = 3;

// Large enough for names, sizes, types and dates side by side.
constexpr QSize WANTED_SIZE{900, 560};
constexpr QSize WANTED_MINIMUM{560, 360};

// The toolkit's file list writes sizes and dates in the system's locale;
// these are written in the default one, which follows the program's language.
class LocalisedFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == SIZE_COLUMN && !files->isDir(source)) return QLocale().formattedDataSize(files->size(source));
    if (index.column() == DATE_COLUMN) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
  }
};

}  // namespace

void prepare_file_dialog(QFileDialog* dialog) {
  dialog->setProxyModel(new LocalisedFileColumns(dialog));
  fit_to_screen(dialog, WANTED_SIZE, WANTED_MINIMUM, WindowPosition::over_parent);
  // The places beside the list show their names whole.
  if (auto* places = dialog->findChild<QSplitter*>("splitter")) {
    const int places_width = places->fontMetrics().horizontalAdvance(QString(18, QLatin1Char('0')));
    places->setSizes({places_width, WANTED_SIZE.width() - places_width});
  }
  auto* list = dialog->findChild<QTreeView*>("treeView");
  if (!list) return;
  // The name takes what the other columns leave; they are as wide as their
  // widest text in this language.
  const QFontMetrics metrics = list->fontMetrics();
  const int room = 2 * metrics.height();
  const QLocale locale;
  QHeaderView* header = list->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->resizeSection(SIZE_COLUMN, metrics.horizontalAdvance(locale.formattedDataSize(999'900'000'000)) + room);
  header->resizeSection(TYPE_COLUMN, metrics.horizontalAdvance(QString(16, QLatin1Char('M'))) + room);
  const QDateTime late_in_the_year(QDate(2026, 12, 28), QTime(23, 59));
  header->resizeSection(DATE_COLUMN,
                        metrics.horizontalAdvance(locale.toString(late_in_the_year, QLocale::ShortFormat)) + room);
}

}  // namespace vistrel::gui
