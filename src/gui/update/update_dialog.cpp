/*
 * Builds the window that announces a newer version and carries out the user's answer. The
 * constructor lays out the texts, a hidden status area and the buttons, and the three actions hang
 * on those buttons. Postponing by button, close box or Escape ends in one method, while an
 * automatic update runs on a detached thread that reports back through the UI queue. The flag
 * updating_ belongs to the UI thread: it goes up before that thread starts, makes the three
 * actions do nothing while set, and comes down only when an error is reported.
 */
#include "gui/update/update_dialog.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <thread>

#include "core/update/server_text.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/modal.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/window_fit.h"

namespace vistrel::gui {
namespace {

// Caps the wrapped labels and is also the least width of the notes area, so the texts and the
// notes keep to about the same column.
constexpr int WRAP_PX = 360;
constexpr int NOTES_LINES = 8;

// The height of the text's tallest line as the notes area lays it out
// (leading included, each paragraph on one line). The font's rounded line
// spacing is a fraction of a pixel short of it, and eight of those summed cut
// the eighth line; a character from a fallback font may be taller still.
qreal tallest_line(const QFont& font, const QString& text) {
  qreal tallest = 0;
  for (const QString& paragraph : text.split('\n')) {
    // A blank paragraph is measured as a single space, so it counts with the font's own line
    // height.
    QTextLayout layout(paragraph.isEmpty() ? QStringLiteral(" ") : paragraph, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    layout.endLayout();
    // Negative leading is rounded towards zero before it is taken off: -0.4 takes off nothing,
    // -1.4 takes off 1.
    tallest = std::max(tallest, line.height() + (line.leading() < 0 ? std::ceil(line.leading()) : 0));
  }
  return tallest;
}

QLabel* wrapped_label(QWidget* parent, const QString& text, const char* name) {
  auto* label = layout::label(parent, text, name);
  // The label's default format guesses whether a text is rich text; plain text shows markup in a
  // version or status text as it stands.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setMaximumWidth(WRAP_PX);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

UpdateDialog::UpdateDialog(QWidget* parent, update::CheckResult update_info, UpdateDialogContext context)
    : QDialog(parent), update_info_(std::move(update_info)), context_(std::move(context)) {
  setObjectName("update_dialog");
  setWindowTitle(qt_text(text("dialog.update_notice_title", "アップデートのお知らせ")));
  setModal(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);
  // The layout holds the window at its size hint, so the window also grows by itself when
  // start_auto_update shows the status label and the progress bar.
  column->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

  auto* heading = layout::label(this, qt_text(text("dialog.update_available_header", "新しいバージョンが利用可能です。")),
                                "update_heading");
  if (context_.fonts) heading->setFont(context_.fonts->heading);
  column->addWidget(heading);

  // Every text from the service is shown without its control characters.
  std::string version_line = text("dialog.update_version", "最新バージョン: {version}",
                                  {{"version", update::printable_line(update_info_.version)}});
  if (!update_info_.release_date.empty())
    version_line += text("dialog.update_release_date", " （リリース日: {date}）",
                         {{"date", update::printable_line(update_info_.release_date)}});
  column->addSpacing(10);
  column->addWidget(wrapped_label(this, qt_text(version_line), "update_version_label"));
  column->addSpacing(10);

  if (!update_info_.release_notes.empty()) {
    auto* frame = new QGroupBox(qt_text(text("dialog.update_notes", "更新内容")), this);
    frame->setObjectName("update_notes_frame");
    auto* inner = new QVBoxLayout(frame);
    auto* notes = new QPlainTextEdit(frame);
    notes->setObjectName("update_notes_text");
    notes->setReadOnly(true);
    notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A long unbroken word, such as an address, is split at the edge instead of running out of the
    // area sideways.
    notes->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Must come before the height is worked out, which measures with notes->font().
    if (context_.fonts) notes->setFont(context_.fonts->text);
    // The height is measured on this text, the one really shown. With a tallest line of 17.3 px, a
    // document margin of 4 and a frame of 1, 17.3 * 8 + 4 = 142.4 is rounded up to 143, and the
    // two frame edges make 145.
    const QString shown_notes = qt_text(update::printable_text(update_info_.release_notes));
    notes->setPlainText(shown_notes);
    // Eight whole lines; the rest scrolls.
    notes->setFixedHeight(static_cast<int>(std::ceil(tallest_line(notes->font(), shown_notes) * NOTES_LINES +
                                                     notes->document()->documentMargin())) +
                          2 * notes->frameWidth());
    notes->setMinimumWidth(WRAP_PX);
    inner->addWidget(notes);
    column->addWidget(frame);
    column->addSpacing(10);
  }

  status_label_ = wrapped_label(this, {}, "update_status_label");
  status_label_->setVisible(false);
  column->addWidget(status_label_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("update_progress");
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setVisible(false);
  column->addWidget(progress_);
  column->addSpacing(10);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  // Without a checker, or when it declines, auto_button_ stays null; later uses of the button test
  // for that.
  const bool can_auto = context_.checker && context_.checker->can_auto_update();
  if (can_auto) {
    auto_button_ =
        layout::button(this, qt_text(text("dialog.update_button_auto", "自動アップデート")), 0, "update_auto_button");
    auto_button_->setStyleSheet(
        "QPushButton { background-color: #1f7a4d; color: white; border: 1px solid #17623d; padding: 4px 12px; }"
        "QPushButton:hover { background-color: #17623d; }"
        "QPushButton:disabled { background-color: #8fb8a3; }");
    auto_button_->setDefault(true);
    buttons->addWidget(auto_button_);
    connect(auto_button_, &QPushButton::clicked, this, [this] { start_auto_update(); });
  }
  download_button_ = layout::button(this, qt_text(text("dialog.update_button_download", "ダウンロードページを開く")), 0,
                                    "update_download_button");
  later_button_ = layout::button(this, qt_text(text("dialog.update_button_later", "後で")), 0, "update_later_button");
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
  // the download button whenever it has the focus. With an automatic update Enter goes to that
  // default button; without one the later button takes both Enter and the first focus.
  download_button_->setAutoDefault(false);
  later_button_->setAutoDefault(!can_auto);
  buttons->addWidget(download_button_);
  buttons->addWidget(later_button_);
  column->addLayout(buttons);
  connect(download_button_, &QPushButton::clicked, this, [this] { open_download(); });
  connect(later_button_, &QPushButton::clicked, this, [this] { close_and_snooze(); });

  if (auto_button_) auto_button_->setFocus();
  else later_button_->setFocus();
}

void UpdateDialog::close_and_snooze() {
  // Keeps the dialog open during an update however the close was asked for. A direct done(), as
  // the notifier calls before it closes the application, does not pass through here.
  if (updating_) return;
  if (context_.checker) context_.checker->mark_snoozed(update_info_.version);
  if (context_.reporter)
    context_.reporter->log_message("log.update_snoozed", "アップデート通知を後で再表示します: {version}",
                                   {{"version", update_info_.version}});
  // Calling reject() here would recurse, since its override calls this method.
  done(QDialog::Rejected);
}

void UpdateDialog::open_download() {
  if (updating_) return;
  // The version is postponed before the page is tried, so this does not depend on whether the
  // browser opens.
  if (context_.checker) context_.checker->mark_snoozed(update_info_.version);
  // The order of the tests matters: open_url is not called with an empty address, and the reporter
  // is tested last so that the page opens even without one. The log line is written only when
  // open_url returned true.
  if (!update_info_.download_url.empty() && context_.open_url && context_.open_url(update_info_.download_url) &&
      context_.reporter)
    context_.reporter->log_message("log.update_open_page", "更新ページを開きました: {version}",
                                   {{"version", update_info_.version}});
  done(QDialog::Accepted);
}

void UpdateDialog::start_auto_update() {
  if (updating_) return;
  // Asked before any state changes, so after the warning the dialog is as it was and the user can
  // try again later.
  if (context_.is_processing_running && context_.is_processing_running()) {
    const QString title = qt_text(text("dialog.update_notice_title", "アップデートのお知らせ"));
    const QString message = qt_text(text("dialog.update_processing_busy",
                                         "処理中はアップデートを適用できません。処理完了後に再度お試しください。"));
    exec_modal(new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, this));
    return;
  }
  // Set before the thread exists, so a second click cannot start another update. A run that ends
  // without an exception leaves it set, and the dialog stays locked.
  updating_ = true;
  status_label_->setVisible(true);
  progress_->setVisible(true);
  set_buttons_enabled(false);
  status_label_->setText(qt_text(text("dialog.update_auto_preparing", "アップデートを準備しています...")));
  progress_->setValue(0);

  // The worker owns what it uses; the dialog may be gone when it reports.
  QPointer<UpdateDialog> self(this);
  auto checker = context_.checker;
  // The worker uses the checker and the queue without a null test, so a context whose checker
  // allows the automatic update must also bring a queue.
  auto queue = context_.ui_queue;
  const update::CheckResult info = update_info_;
  std::thread([self, checker, queue, info] {
    // The two reporters: callable from any thread, they post without waiting.
    auto status = [self, queue](const std::string& text) {
      queue->_dispatch_ui([self, text] {
        if (self) self->status_label_->setText(qt_text(text));
      });
    };
    auto progress = [self, queue](double fraction) {
      // Fractions outside 0 to 1 are clamped and the rest is cut off, not rounded: 0.456 gives 45,
      // 0.999 gives 99 and 1.2 gives 100, so the bar is full only at the end.
      const int percent = static_cast<int>(std::clamp(fraction * 100.0, 0.0, 100.0));
      queue->_dispatch_ui([self, percent] {
        if (self) self->progress_->setValue(percent);
      });
    };
    try {
      checker->run_auto_update(info, status, progress);
    } catch (const std::exception& error) {
      // The message is copied because the exception is gone by the time the posted callback runs.
      const std::string text = error.what();
      queue->_dispatch_ui([self, text] {
        if (self) self->show_auto_update_error(text);
      });
    }
  }).detach();
}

void UpdateDialog::show_auto_update_error(const std::string& error) {
  // The dialog is unlocked before the modal message box opens, so it is usable again once the box
  // closes. The progress bar keeps its last value until the next start sets it to 0.
  updating_ = false;
  set_buttons_enabled(true);
  status_label_->setText(qt_text(text("dialog.update_auto_failed", "自動アップデートに失敗しました。")));
  const QString title = qt_text(text("dialog.update_notice_title", "アップデートのお知らせ"));
  const QString message =
      qt_text(text("dialog.update_auto_failed_detail", "自動アップデートに失敗しました。\n{error}",
                   {{"error", update::printable_text(error)}}));
  exec_modal(new QMessageBox(QMessageBox::Critical, title, message, QMessageBox::Ok, this));
}

void UpdateDialog::set_buttons_enabled(bool enabled) {
  for (QPushButton* button : {auto_button_, download_button_, later_button_})
    if (button) button->setEnabled(enabled);
}

void UpdateDialog::closeEvent(QCloseEvent* event) {
  // The event is refused so that Qt does not close the window itself; close_and_snooze then ends
  // the dialog, or leaves it open while an update runs.
  event->ignore();
  close_and_snooze();
}

// QDialog calls this for Escape, which would otherwise close the dialog without postponing the
// version.
void UpdateDialog::reject() { close_and_snooze(); }

void show_update_dialog(QWidget* parent, const update::CheckResult& update_info, const UpdateDialogContext& context) {
  auto* dialog = new UpdateDialog(parent, update_info, context);
  // The size must be settled first, because the centring below uses the dialog's width and height.
  dialog->adjustSize();
  if (parent) {
    const QRect frame = parent->geometry();
    // A parent at x 100 and 800 wide with a dialog 400 wide gives 100 + 400 - 200 = 300. This
    // takes the parent to be a top-level window, whose geometry is in screen coordinates.
    dialog->move(frame.x() + frame.width() / 2 - dialog->width() / 2,
                 frame.y() + frame.height() / 2 - dialog->height() / 2);
  }
  keep_on_screen(dialog);
  exec_modal(dialog);
}

}  // namespace vistrel::gui
