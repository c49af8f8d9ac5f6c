/*
 * Shows the two dialogs a run waits on: the completion message and the pause for editing
 * intermediate files. The RunController methods at the end can be called from the processing
 * thread; they pass the work to the UI queue and block until the dialog closes. The free functions
 * build the dialog from the shared helpers, in a fixed order: title, message layout, buttons,
 * centring, focus, then the modal loop. Opening a folder is left to a callback, so the dialogs
 * know nothing of the controller.
 */
#include "gui/app/run_dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>

#include "core/platform/paths.h"
#include "gui/app/run_controller.h"
#include "gui/widgets/desktop_folder.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/modal.h"
#include "gui/widgets/qt_text.h"

namespace vistrel::gui {
namespace {

// A dialog that swallows Return and Escape, for a pause that only a button may end.
class KeylessDialog : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  // Receives the keys that the focused child did not handle. Accepting them here keeps QDialog
  // from closing on Escape or pressing its default button on Return.
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Escape:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        event->accept();
        return;
      default:
        QDialog::keyPressEvent(event);
    }
  }
};

// Text that breaks its lines at `wrap_px` at most, and is no wider than its longest line.
QLabel* wrapped_message(QWidget* parent, const QString& text, int wrap_px) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Keeps characters such as < in a message from being read as markup.
  label->setTextFormat(Qt::PlainText);
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n')))
    widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
  label->setWordWrap(true);
  // The 2 px of slack keep the longest line from wrapping by rounding. With wrap_px 320, a widest
  // line of 200 px gives a width of 202, and one of 500 px gives 320 and wraps.
  label->setFixedWidth(std::min(widest + 2, wrap_px));
  return label;
}

// Margin 20 around the message; the buttons below it, aligned right. The
// dialog's title must be set first.
QHBoxLayout* message_layout(QDialog* dialog, const QString& message, int wrap_px, int gap_px) {
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);
  column->setSizeConstraint(QLayout::SetFixedSize);  // cannot be resized
  column->addWidget(wrapped_message(dialog, message, wrap_px));
  column->addSpacing(gap_px);
  // A short message would make the dialog narrower than its title, which
  // window managers then cut off; room is kept for the title and the frame's
  // icon and buttons beside it.
  const int title_px = dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + 120;
  // The two 20 px margins already count towards the width, hence the 40. A title 100 px wide gives
  // title_px 220 and a spacer of 180, which with the margins makes 220 again.
  column->addSpacerItem(new QSpacerItem(std::max(0, title_px - 40), 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  // The leading stretch takes the spare width, so buttons the caller appends end up at the right.
  buttons->addStretch(1);
  column->addLayout(buttons);
  return buttons;
}

// The size must be settled first, since the position is worked out from it. A parent at x 100 and
// 1000 wide puts a 300 px dialog at 100 + 500 - 150 = 450. The parent has to be a top-level
// window, because geometry() is relative to the parent's own parent otherwise. Without a parent
// the position is left alone.
void centre_over(QDialog* dialog, QWidget* parent) {
  dialog->adjustSize();
  if (!parent) return;
  const QRect frame = parent->geometry();
  dialog->move(frame.x() + frame.width() / 2 - dialog->width() / 2,
               frame.y() + frame.height() / 2 - dialog->height() / 2);
}

}  // namespace

void show_completion_dialog(QWidget* parent, const Translator& translator, const std::string& message,
                            const std::function<bool()>& open_output_folder) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName("completion_dialog");
  dialog->setWindowTitle(qt_text(translator.tr("dialog.complete_title", "全処理完了")));
  dialog->setModal(true);
  QHBoxLayout* buttons = message_layout(dialog, qt_text(message), 320, 12);
  QPushButton* open =
      layout::button(dialog, qt_text(translator.tr("dialog.complete_open_folder", "出力フォルダを開く")), 0,
                     "complete_open_folder_button");
  QPushButton* ok = layout::button(dialog, qt_text(translator.tr("dialog.ok", "OK")), 0, "complete_ok_button");
  buttons->addWidget(open);
  buttons->addWidget(ok);
  QObject::connect(open, &QPushButton::clicked, dialog, [dialog, open_output_folder] {
    // The dialog closes only if the folder did open; after a failure it stays up and the user can
    // try again or press OK.
    if (open_output_folder && open_output_folder()) dialog->accept();
  });
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  // Return closes the dialog whichever button has the focus; Escape is the dialog's own.
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    // Qt matches shortcuts before the key reaches the focused widget, so Return on the open button
    // closes the dialog instead of opening the folder.
    auto* shortcut = new QShortcut(QKeySequence(key), dialog);
    QObject::connect(shortcut, &QShortcut::activated, dialog, &QDialog::accept);
  }
  centre_over(dialog, parent);
  ok->setFocus();
  exec_modal(dialog);
}

void show_intermediate_edit_dialog(QWidget* parent, const Translator& translator,
                                   const std::function<void()>& open_output_folder) {
  auto* dialog = new KeylessDialog(parent);
  dialog->setObjectName("intermediate_edit_dialog");
  dialog->setWindowTitle(qt_text(translator.tr("dialog.intermediate_edit_title", "中間ファイルの編集")));
  dialog->setModal(true);
  QHBoxLayout* buttons = message_layout(
      dialog,
      qt_text(translator.tr("dialog.intermediate_edit_message",
                            "GIF/WEBP生成の前に中間ファイル（連番画像）を編集できます。\n"
                            "必要な編集が完了したら「続行」を押してください。")),
      360, 15);
  QPushButton* open = layout::button(dialog, qt_text(translator.tr("dialog.complete_open_folder", "フォルダを開く")),
                                     0, "intermediate_open_folder_button");
  QPushButton* go_on =
      layout::button(dialog, qt_text(translator.tr("dialog.continue", "続行")), 0, "intermediate_continue_button");
  buttons->addWidget(open);
  buttons->addWidget(go_on);
  // Opening the folder leaves the dialog up, because the run must stay paused while the user edits
  // the files there.
  QObject::connect(open, &QPushButton::clicked, dialog, [open_output_folder] {
    if (open_output_folder) open_output_folder();
  });
  QObject::connect(go_on, &QPushButton::clicked, dialog, &QDialog::accept);
  centre_over(dialog, parent);
  go_on->setFocus();
  exec_modal(dialog);
}

void RunController::show_completion_dialog(const std::string& message) {
  ui_queue_->_dispatch_ui(
      [this, message] {
        // The gui:: prefix is needed, as the member of the same name hides the free function. The
        // output folder is read when the button is clicked, not when the dialog is built.
        gui::show_completion_dialog(root_, translator_, message, [this] {
          return open_folder_in_desktop(path_text(output_folder_.output_folder()), reporter_, ui_queue_);
        });
      },
      true);
}

void RunController::show_intermediate_edit_dialog(const std::string& output_folder_of_input) {
  ui_queue_->_dispatch_ui(
      [this, output_folder_of_input] {
        // Uses the folder passed in by the run, copied into both callbacks, rather than the
        // window's current choice.
        gui::show_intermediate_edit_dialog(root_, translator_, [this, output_folder_of_input] {
          open_folder_in_desktop(output_folder_of_input, reporter_, ui_queue_);
        });
      },
      true);
}

}  // namespace vistrel::gui
