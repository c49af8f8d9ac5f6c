/*
 * Lets the user choose a start and an end for each listed input while watching its frames.
 * Selecting a row empties the editor and has the loader open that input; on_opened then gives the
 * editor its axis and requests the start frame, and on_frame shows what comes back and times the
 * next request during playback. Changes to a bound go through the editor, and show_bounds writes
 * the result back to the timeline, fields and labels. An edit left behind on a row change waits in
 * unapplied_, applying writes to the input-list model, and closing asks about whatever is still
 * waiting.
 */
#include "gui/trim/trim_dialog.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "core/imaging/picture_fit.h"
#include "core/trim/range_assignments.h"
#include "core/trim/range_for_all.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/layout_parts.h"
#include "gui/widgets/modal.h"
#include "gui/widgets/picture_canvas.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/window_fit.h"

namespace vistrel::gui {
namespace {

constexpr int CHECKERBOARD_SQUARE = 16;
// Fields hold "10:00:00.000" with room to spare.
constexpr int FIELD_CHARS = 13;

}  // namespace

TrimDialog::TrimDialog(std::vector<ManualCropItem> items, InputListModel& inputs, const Translator& translator,
                       const FontSet& fonts, QWidget* parent, int first_index)
    : QDialog(parent), items_(std::move(items)), inputs_(inputs), translator_(translator), fonts_(fonts) {
  show_error = [this](const QString& title, const QString& body) {
    exec_modal(new QMessageBox(QMessageBox::Critical, title, body, QMessageBox::Ok, this));
  };
  show_info = [this](const QString& title, const QString& body) {
    exec_modal(new QMessageBox(QMessageBox::Information, title, body, QMessageBox::Ok, this));
  };
  ask_unapplied = [this](const QString& title, const QString& body) {
    auto* box = new QMessageBox(QMessageBox::Question, title, body, QMessageBox::NoButton, this);
    QPushButton* apply = box->addButton(text_of(translator_, "button.apply_current_trim", "適用"), QMessageBox::AcceptRole);
    QPushButton* discard =
        box->addButton(text_of(translator_, "button.trim_discard", "破棄"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(text_of(translator_, "button.cancel", "キャンセル"), QMessageBox::RejectRole);
    box->setDefaultButton(apply);
    box->setEscapeButton(cancel);
    // Stays at cancel unless one of the other two buttons is clicked, so Escape changes nothing.
    // The handler writes this local by reference, which relies on exec_modal blocking until the
    // box is closed.
    UnappliedAnswer answer = UnappliedAnswer::cancel;
    QObject::connect(box, &QMessageBox::buttonClicked, box, [&answer, apply, discard](QAbstractButton* clicked) {
      if (clicked == apply) answer = UnappliedAnswer::apply;
      else if (clicked == discard) answer = UnappliedAnswer::discard;
    });
    exec_modal(box);
    return answer;
  };
  loader_ = new TrimFrameLoader(translator_, this);
  loader_->on_opened = [this](TrimOpened opened) { on_opened(std::move(opened)); };
  loader_->on_frame = [this](TrimShown shown) { on_frame(std::move(shown)); };
  build();
  refresh_dialog_list();
  set_controls_enabled(false);
  // Last, because setting the row emits currentRowChanged at once: on_item_select then uses the
  // widgets and the loader, so both must exist and be connected. For example, with 3 items a
  // first_index of 7 selects row 2. With no items nothing is selected and the controls stay
  // disabled.
  if (!items_.empty())
    widgets_.item_list->setCurrentRow(std::clamp(first_index, 0, static_cast<int>(items_.size()) - 1));
}

TrimDialog::~TrimDialog() {
  // Hiding the dialog takes the focus from a field, which would report an
  // edit to a dialog whose members are already gone.
  for (QWidget* sender : std::initializer_list<QWidget*>{widgets_.item_list, widgets_.start_field, widgets_.end_field})
    if (sender) QObject::disconnect(sender, nullptr, this, nullptr);
}

void TrimDialog::build() {
  const Translator& tr = translator_;
  setWindowTitle(text_of(tr, "dialog.trim_title", "トリム設定"));
  setModal(true);
  fit_to_screen(this, {START_WIDTH, START_HEIGHT}, {MIN_WIDTH, MIN_HEIGHT}, WindowPosition::over_parent);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);

  auto* left = new QWidget(this);
  auto* left_column = layout::vbox(left);
  left_column->setContentsMargins(10, 10, 10, 10);
  left_column->addWidget(layout::label(left, text_of(tr, "label.crop_input_list", "入力")));
  auto* list = new QListWidget(left);
  list->setObjectName("trim_item_list");
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Room for 32 characters plus the scroll bar and both frame edges. The scroll bar is kept on, so
  // its width is taken whatever the number of rows.
  list->setFixedWidth(layout::chars_width(list, 32) + list->verticalScrollBar()->sizeHint().width() +
                      2 * list->frameWidth());
  list->setMinimumHeight(list->fontMetrics().height() * 8);
  for (const auto& item : items_) list->addItem(qt_text(item.label));
  left_column->addWidget(list, 1);
  grid->addWidget(left, 0, 0);

  auto* right = new QWidget(this);
  auto* right_column = layout::vbox(right, 0);
  right_column->setContentsMargins(0, 10, 10, 10);

  auto* canvas = new PictureCanvas(right);
  canvas->setObjectName("trim_canvas");
  canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  canvas->setMinimumSize(200, 150);
  right_column->addWidget(canvas, 1);
  right_column->addSpacing(8);

  auto* timeline = new TrimTimeline(right);
  timeline->setObjectName("trim_timeline");
  right_column->addWidget(timeline);
  right_column->addSpacing(6);

  auto make_button = [&](QWidget* parent, std::string_view key, std::string_view japanese, const char* name) {
    auto* b = layout::button(parent, text_of(tr, key, japanese), 0, name);
    // Return belongs to the fields; no button is the dialog's default.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
  };

  auto* playback = layout::hbox(nullptr);
  widgets_.previous_button = make_button(right, "button.trim_previous_frame", "前のフレーム", "trim_previous_button");
  widgets_.play_button = make_button(right, "button.trim_play", "範囲を再生", "trim_play_button");
  {
    // The button keeps its width when its text turns to Stop.
    QPushButton* play = widgets_.play_button;
    play->setText(text_of(tr, "button.trim_stop", "停止"));
    // The size hint follows the text of the moment, so each text is set in turn and measured.
    // Hints of 60 and 90 pixels would give a minimum width of 90.
    const int stop_width = play->sizeHint().width();
    play->setText(text_of(tr, "button.trim_play", "範囲を再生"));
    play->setMinimumWidth(std::max(stop_width, play->sizeHint().width()));
  }
  widgets_.next_button = make_button(right, "button.trim_next_frame", "次のフレーム", "trim_next_button");
  auto* position = layout::label(right, QString(), "trim_position_label");
  position->setMinimumWidth(layout::chars_width(position, 26));
  playback->addWidget(widgets_.previous_button);
  playback->addWidget(widgets_.play_button);
  playback->addWidget(widgets_.next_button);
  playback->addSpacing(12);
  playback->addWidget(position);
  playback->addStretch(1);
  right_column->addLayout(playback);
  right_column->addSpacing(6);

  auto* bounds = layout::hbox(nullptr);
  auto* start_caption = layout::label(right, text_of(tr, "label.trim_start", "開始:"), "trim_start_caption");
  auto* start_field = layout::entry(right, FIELD_CHARS, "trim_start_field");
  widgets_.set_start_button = make_button(right, "button.trim_set_start", "ここを開始に", "trim_set_start_button");
  auto* end_caption = layout::label(right, text_of(tr, "label.trim_end", "終了:"), "trim_end_caption");
  auto* end_field = layout::entry(right, FIELD_CHARS, "trim_end_field");
  widgets_.set_end_button = make_button(right, "button.trim_set_end", "ここを終了に", "trim_set_end_button");
  bounds->addWidget(start_caption);
  bounds->addWidget(start_field);
  bounds->addWidget(widgets_.set_start_button);
  bounds->addSpacing(18);
  bounds->addWidget(end_caption);
  bounds->addWidget(end_field);
  bounds->addWidget(widgets_.set_end_button);
  bounds->addStretch(1);
  right_column->addLayout(bounds);
  // Under the fields, in the warning colour; its line is kept when empty so
  // that nothing below moves when it speaks.
  auto* notice = layout::label(right, QString(), "trim_notice_label");
  notice->setWordWrap(false);
  notice->setMinimumHeight(notice->fontMetrics().height());
  layout::set_text_colour(notice, QColor(0xa0, 0x40, 0x00));
  right_column->addSpacing(2);
  right_column->addWidget(notice);

  right_column->addSpacing(10);
  auto* buttons = layout::hbox(nullptr);
  auto* length = layout::label(right, QString(), "trim_length_label");
  length->setFont(fonts_.small);
  buttons->addWidget(length, 1);
  auto add_button = [&](std::string_view key, std::string_view japanese, const char* name) {
    auto* b = make_button(right, key, japanese, name);
    buttons->addWidget(b);
    return b;
  };
  widgets_.apply_button = add_button("button.apply_current_trim", "適用", "trim_apply_button");
  widgets_.apply_all_button = add_button("button.apply_all_trim", "全ファイル適用", "trim_apply_all_button");
  widgets_.clear_button = add_button("button.clear_current_trim", "クリア", "trim_clear_button");
  widgets_.clear_all_button = add_button("button.clear_all_trim", "全ファイルクリア", "trim_clear_all_button");
  buttons->addSpacing(12);
  widgets_.close_button = add_button("button.close", "閉じる", "trim_close_button");
  right_column->addLayout(buttons);
  grid->addWidget(right, 0, 1);

  widgets_.item_list = list;
  widgets_.canvas = canvas;
  widgets_.timeline = timeline;
  widgets_.position_label = position;
  widgets_.start_caption = start_caption;
  widgets_.start_field = start_field;
  widgets_.end_caption = end_caption;
  widgets_.end_field = end_field;
  widgets_.length_label = length;
  widgets_.notice_label = notice;
  timeline->setToolTip(text_of(tr, "tooltip.trim_timeline",
                               "ハンドルをドラッグして開始・終了を動かします。ほかの場所をクリックするとそのフレームを表示します。\n"
                               "キー: ←/→ 1フレーム、Shift+←/→ 1秒（画像は10枚）、Home/End 最初/最後のフレーム、"
                               "Space 範囲を再生、I/O 表示中のフレームを開始/終了に"));
  // A click on the preview gives the keys to the timeline.
  canvas->setFocusPolicy(Qt::ClickFocus);
  canvas->setFocusProxy(timeline);

  // Connected after the rows were added, so filling the list selects nothing by itself. The row is
  // -1 when the list has no current row.
  connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) on_item_select();
  });
  connect(widgets_.previous_button, &QPushButton::clicked, this, [this] { step_previous(); });
  connect(widgets_.play_button, &QPushButton::clicked, this, [this] { toggle_play(); });
  connect(widgets_.next_button, &QPushButton::clicked, this, [this] { step_next(); });
  connect(widgets_.set_start_button, &QPushButton::clicked, this, [this] { set_start_here(); });
  connect(widgets_.set_end_button, &QPushButton::clicked, this, [this] { set_end_here(); });
  // editingFinished comes on Return and also when the field loses the focus, so the handler is
  // called for fields nobody changed and has to recognise them.
  connect(start_field, &QLineEdit::editingFinished, this, [this] { on_field_edited(TrimBound::start); });
  connect(end_field, &QLineEdit::editingFinished, this, [this] { on_field_edited(TrimBound::end); });
  connect(widgets_.apply_button, &QPushButton::clicked, this, [this] { apply_to_current(); });
  connect(widgets_.apply_all_button, &QPushButton::clicked, this, [this] { apply_to_all(); });
  connect(widgets_.clear_button, &QPushButton::clicked, this, [this] { clear_current(); });
  connect(widgets_.clear_all_button, &QPushButton::clicked, this, [this] { clear_all(); });
  // Closing asks about ranges that were not applied.
  connect(widgets_.close_button, &QPushButton::clicked, this, [this] { reject(); });
  timeline->on_bound_dragged = [this](TrimBound which, double place) { move_bound(which, place); };
  timeline->on_key = [this](TrimKey key) { on_key(key); };
  // Playback ends first; otherwise the frame asked for here would arm the play timer and playing
  // would run on from the clicked place.
  timeline->on_seek = [this](double place) {
    stop_playing();
    request(TrimStep::at, place);
  };

  // One timeout asks for one frame, and on_frame arms the timer again once that frame is shown.
  // Requests therefore never pile up when decoding is slower than the frame rate.
  play_timer_ = new QTimer(this);
  play_timer_->setSingleShot(true);
  connect(play_timer_, &QTimer::timeout, this, [this] {
    if (playing_) request(TrimStep::next);
  });
  // A resize stretches the picture at once and fits a sharp one once the size has settled.
  redraw_timer_ = new QTimer(this);
  redraw_timer_->setSingleShot(true);
  // Each resize starts the interval anew, so during a steady drag of the window edge the costly
  // redraw waits until 120 ms after the last change.
  redraw_timer_->setInterval(120);
  connect(redraw_timer_, &QTimer::timeout, this, [this] { draw_shown(); });
  canvas->on_resized = [this] {
    PictureCanvas* c = widgets_.canvas;
    // With no picture on the canvas there is nothing to stretch, so it is drawn, or cleared, right
    // away.
    if (image_.empty() || !c->has_picture()) return draw_shown();
    const PicturePlacement placement = fit_picture(canvas_size(), image_.size());
    c->stretch_picture(QRect(placement.offset.x, placement.offset.y, placement.size.width, placement.size.height));
    redraw_timer_->start();
  };
}

void TrimDialog::refresh_dialog_list() {
  // Rows keep their selection: only their texts change.
  const InputRangeMap& ranges = inputs_.input_ranges();
  const std::vector<std::string> unapplied = unapplied_keys();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    QListWidgetItem* row = widgets_.item_list->item(static_cast<int>(i));
    if (!row) continue;
    std::string text = format_range_label(items_[i].label, items_[i].key, ranges, translator_);
    if (std::find(unapplied.begin(), unapplied.end(), items_[i].key) != unapplied.end())
      text += " " + translator_.tr("label.trim_unapplied_suffix", "（未適用）");
    const QString shown = qt_text(text);
    // show_bounds comes through here on every step of a drag, so rows whose text is unchanged are
    // left alone.
    if (row->text() != shown) row->setText(shown);
  }
}

// The inputs put aside plus the shown one, whose edit still lives only in the editor. The contains
// check keeps a key from being listed twice.
std::vector<std::string> TrimDialog::unapplied_keys() const {
  std::vector<std::string> keys;
  for (const auto& [key, kept] : unapplied_) keys.push_back(key);
  if (edited() && !unapplied_.contains(current_item().key)) keys.push_back(current_item().key);
  return keys;
}

// Compares with the bounds last loaded or applied, within a tolerance so that rounding does not
// count as an edit. Without an axis there are no bounds to compare, and the answer is no.
bool TrimDialog::edited() const {
  if (items_.empty() || !editor_.has_axis()) return false;
  return std::abs(editor_.start() - applied_start_) > InputRange::POSITION_TOLERANCE ||
         std::abs(editor_.end() - applied_end_) > InputRange::POSITION_TOLERANCE;
}

void TrimDialog::keep_unapplied() {
  // Without an axis the input is still opening or failed to open. Returning here keeps an edit put
  // aside earlier, which the erase below would otherwise throw away when the user moves quickly
  // through the list.
  if (items_.empty() || !editor_.has_axis()) return;
  const std::string& key = current_item().key;
  // The two bounds are what on_opened needs to restore the edit; the range is what reject needs to
  // apply it without opening the input again. Bounds moved back to the applied ones drop the
  // entry.
  if (edited()) unapplied_[key] = {editor_.start(), editor_.end(), editor_.range()};
  else unapplied_.erase(key);
}

// Makes the editor's present bounds the new reference for edited(). Callers must therefore bring
// the editor to its final state first.
void TrimDialog::mark_applied() {
  applied_start_ = editor_.start();
  applied_end_ = editor_.end();
  if (!items_.empty()) unapplied_.erase(current_item().key);
}

void TrimDialog::show_notice(const QString& text) {
  if (widgets_.notice_label->text() != text) widgets_.notice_label->setText(text);
}

// The list, the clear buttons and the close button are not in this set, so the user can still move
// on from an input that fails to open.
void TrimDialog::set_controls_enabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           widgets_.timeline, widgets_.previous_button, widgets_.play_button, widgets_.next_button,
           widgets_.start_field, widgets_.set_start_button, widgets_.end_field, widgets_.set_end_button,
           widgets_.apply_button, widgets_.apply_all_button})
    w->setEnabled(enabled);
}

void TrimDialog::on_item_select() {
  const int row = widgets_.item_list->currentRow();
  if (row < 0 || row >= static_cast<int>(items_.size())) return;
  stop_playing();
  // An edit not applied stays with its input until the dialog closes.
  keep_unapplied();
  // Only after keep_unapplied, which files the edit under the input that was current until now;
  // changed earlier, the old bounds would be kept under the new input's key.
  current_index_ = row;
  // A new editor has no axis, and the handlers return early until on_opened sets one. Emptied
  // before the controls are disabled, since a field that loses the focus through that reports an
  // edit.
  editor_ = TrimRangeEditor();
  show_notice(QString());
  shown_place_.reset();
  image_.release();
  widgets_.canvas->clear_picture();
  set_controls_enabled(false);
  show_bounds();
  loader_->open(current_item());
}

void TrimDialog::on_opened(TrimOpened opened) {
  // After a failure the editor keeps no axis and the controls stay disabled; selecting another row
  // starts afresh.
  if (!opened.axis) {
    const Translator& tr = translator_;
    show_error(text_of(tr, "msg.error_title", "エラー"),
               qt_text(tr.tr("msg.crop_preview_error", "プレビュー画像を読み込めませんでした:\n{error}",
                             {{"error", opened.error}})));
    return;
  }
  editor_.set_axis(*opened.axis, range_for_key(inputs_.input_ranges(), current_item().key));
  // The reference is taken from the applied range before an edit is restored below, so that
  // edited() still sees the restored bounds as not applied.
  applied_start_ = editor_.start();
  applied_end_ = editor_.end();
  if (const auto it = unapplied_.find(current_item().key); it != unapplied_.end()) {
    // Back to the input whose edit was put aside: it is shown again, still not applied.
    editor_.set_bound(TrimBound::end, it->second.end);
    editor_.set_bound(TrimBound::start, it->second.start);
    editor_.set_bound(TrimBound::end, it->second.end);
    unapplied_.erase(it);
  }
  widgets_.start_caption->setText(qt_text(trim_field_caption(*opened.axis, TrimBound::start, translator_)));
  widgets_.end_caption->setText(qt_text(trim_field_caption(*opened.axis, TrimBound::end, translator_)));
  set_controls_enabled(true);
  // The flag is cleared here so that later openings leave the focus where the user has it, such as
  // in the list. This has to follow the enabling above, as a disabled widget does not take the
  // focus.
  if (focus_timeline_) {
    focus_timeline_ = false;
    widgets_.timeline->setFocus(Qt::OtherFocusReason);
  }
  show_bounds();
  request(TrimStep::at, editor_.start());
}

void TrimDialog::on_frame(TrimShown shown) {
  if (!shown.error.empty()) {
    stop_playing();
    const Translator& tr = translator_;
    show_error(text_of(tr, "msg.error_title", "エラー"),
               qt_text(tr.tr("msg.crop_preview_error", "プレビュー画像を読み込めませんでした:\n{error}",
                             {{"error", shown.error}})));
    return;
  }
  // Only an answer marked as the latest drives playback; another one is shown but neither goes
  // back to the start nor arms the timer. A frame outside the range is not shown at all: the start
  // frame is requested in its place.
  if (playing_ && shown.latest) {
    // Past the range's end, or past the input's last frame: round again from the start.
    const bool inside = shown.frame && InputRange{editor_.start(), editor_.end()}.contains(shown.frame->position);
    if (!inside) {
      request(TrimStep::at, editor_.start());
      return;
    }
  }
  if (!shown.frame) return;  // stepping past the last frame leaves the last one shown
  shown_place_ = shown.frame->position;
  image_ = std::move(shown.frame->picture);
  // The loader fitted its picture to the canvas size sent with the request. If the canvas has
  // changed since, that picture no longer fits and a new one is composed from the full one, which
  // is why image_ is filled first.
  if (shown.display_canvas == canvas_size()) {
    const PicturePlacement placement = fit_picture(canvas_size(), image_.size());
    widgets_.canvas->show_picture(std::move(shown.display), {placement.offset.x, placement.offset.y});
  } else {
    draw_shown();
  }
  show_bounds();
  if (playing_ && shown.latest) {
    // The clock has run since the request, so loading and drawing count towards the frame's time.
    // A frame of 40 ms that took 15 ms waits another 25 ms; one that took 55 ms is followed at
    // once.
    const double wait_ms = frame_seconds(*shown_place_) * 1000.0 - static_cast<double>(play_clock_.elapsed());
    play_timer_->start(std::max(0, static_cast<int>(wait_ms)));
  }
}

double TrimDialog::frame_seconds(double place) const {
  const TrimAxis& axis = editor_.axis();
  if (axis.images) return 1.0 / IMAGES_PLAY_FPS;
  if (!axis.positions.empty()) {
    const auto next = std::upper_bound(axis.positions.begin(), axis.positions.end(),
                                       place + InputRange::POSITION_TOLERANCE);
    // The tolerance in the search above skips the frame itself when its stored position differs
    // from `place` by rounding only; otherwise the gap would come out near zero.
    return (next != axis.positions.end() ? *next : axis.length) - place;
  }
  return axis.fps && *axis.fps > 0 ? 1.0 / *axis.fps : 0.04;
}

void TrimDialog::show_bounds() {
  const Translator& tr = translator_;
  if (!editor_.has_axis()) {
    widgets_.timeline->show_range(0, 0, 0, std::nullopt);
    widgets_.start_field->clear();
    widgets_.end_field->clear();
    widgets_.position_label->clear();
    widgets_.length_label->clear();
    return;
  }
  const TrimAxis& axis = editor_.axis();
  widgets_.timeline->show_range(axis.length, editor_.start(), editor_.end(), shown_place_);
  // setText does not emit editingFinished, so writing the fields here does not lead back into
  // on_field_edited.
  widgets_.start_field->setText(qt_text(trim_field_text(axis, TrimBound::start, editor_.start())));
  widgets_.end_field->setText(qt_text(trim_field_text(axis, TrimBound::end, editor_.end())));
  widgets_.position_label->setText(shown_place_ ? qt_text(trim_position_text(axis, *shown_place_, tr)) : QString());
  widgets_.length_label->setText(qt_text(trim_length_text(axis, editor_.start(), editor_.end(), tr)));
  refresh_dialog_list();
}

// The bound is read back from the editor for the request, so the frame shown belongs to the bound
// the editor holds rather than to the raw `place`.
void TrimDialog::move_bound(TrimBound which, double place) {
  if (!editor_.has_axis()) return;
  stop_playing();
  editor_.set_bound(which, place);
  show_notice(QString());
  show_bounds();
  // The frame the bound keeps first, or the last one it keeps.
  if (which == TrimBound::start) request(TrimStep::at, editor_.start());
  else request(TrimStep::before, editor_.end());
}

// For a bound at 1.23456 s shown to the millisecond, merely leaving the field would otherwise move
// it to 1.235. Text that was changed goes to the editor, and show_bounds then rewrites the fields
// from it, so an entry that could not be read gives way to the bound in force. In that case only
// the notice appears and the preview stays.
void TrimDialog::on_field_edited(TrimBound which) {
  if (!editor_.has_axis()) return;
  QLineEdit* field = which == TrimBound::start ? widgets_.start_field : widgets_.end_field;
  const TrimAxis& axis = editor_.axis();
  const std::string typed = field->text().toStdString();
  // The text as shown stands for the place it was made from, not its rounding.
  if (typed == trim_field_text(axis, which, editor_.bound(which))) return;
  stop_playing();
  const TrimFieldNotice notice = editor_.type_bound(which, typed);
  show_bounds();
  show_notice(qt_text(trim_field_notice_text(notice, axis, which, editor_.bound(which), translator_)));
  if (notice == TrimFieldNotice::not_a_time || notice == TrimFieldNotice::not_an_image_number) return;
  // The frame the bound keeps first, or the last one it keeps.
  if (which == TrimBound::start) request(TrimStep::at, editor_.start());
  else request(TrimStep::before, editor_.end());
}

void TrimDialog::request(TrimStep step, double place) {
  if (!editor_.has_axis()) return;
  // Restarted for each request; on_frame subtracts the elapsed time from the frame's display time.
  play_clock_.start();
  loader_->request(step, place, canvas_size());
}

// A frame already asked for may still arrive and be shown, but with playing_ false on_frame does
// not arm the timer again.
void TrimDialog::stop_playing() {
  if (!playing_) return;
  playing_ = false;
  play_timer_->stop();
  widgets_.play_button->setText(text_of(translator_, "button.trim_play", "範囲を再生"));
}

void TrimDialog::toggle_play() {
  if (playing_) return stop_playing();
  if (!editor_.has_axis()) return;
  // Set before the request, since on_frame reads it to decide whether to carry on. If the shown
  // frame is the last one in the range, the next falls outside and on_frame goes round to the
  // start.
  playing_ = true;
  widgets_.play_button->setText(text_of(translator_, "button.trim_stop", "停止"));
  // From the frame shown when it lies inside the range, else from the start.
  const bool inside = shown_place_ && InputRange{editor_.start(), editor_.end()}.contains(*shown_place_);
  if (inside) request(TrimStep::next);
  else request(TrimStep::at, editor_.start());
}

void TrimDialog::step_next() {
  stop_playing();
  request(TrimStep::next);
}

// Steps back from the frame on screen; until one has been shown there is no place to step from,
// and only playback is stopped.
void TrimDialog::step_previous() {
  stop_playing();
  if (shown_place_) request(TrimStep::before, *shown_place_);
}

// No frame is requested, unlike after a drag: the frame that becomes the first one kept is already
// on screen.
void TrimDialog::set_start_here() {
  if (!shown_place_ || !editor_.has_axis()) return;
  stop_playing();
  editor_.set_bound(TrimBound::start, *shown_place_);
  show_notice(QString());
  show_bounds();
}

void TrimDialog::set_end_here() {
  if (!shown_place_ || !editor_.has_axis()) return;
  stop_playing();
  // The range stops short of its end, so the end goes after the shown frame; set to the frame's
  // own place, it would leave that frame out.
  editor_.set_end_after(*shown_place_);
  show_notice(QString());
  show_bounds();
}

void TrimDialog::on_key(TrimKey key) {
  if (!editor_.has_axis()) return;
  switch (key) {
    case TrimKey::previous_frame: return step_previous();
    case TrimKey::next_frame: return step_next();
    case TrimKey::jump_back:
    case TrimKey::jump_forward:
      if (!shown_place_) return;
      stop_playing();
      return request(TrimStep::at, trim_jump_place(editor_.axis(), *shown_place_, key == TrimKey::jump_back ? -1 : 1));
    case TrimKey::first_frame:
      stop_playing();
      return request(TrimStep::at, 0);
    case TrimKey::last_frame:
      stop_playing();
      // The axis length lies past the last frame, so the last frame is the one before it.
      return request(TrimStep::before, editor_.axis().length);
    case TrimKey::play: return toggle_play();
    case TrimKey::set_start: return set_start_here();
    case TrimKey::set_end: return set_end_here();
  }
}

void TrimDialog::apply_to_current() {
  if (items_.empty() || !editor_.has_axis()) return;
  inputs_.set_input_range_for_key(current_item().key, editor_.range());
  // Before the list is refreshed, as the row would otherwise still carry the mark for an unapplied
  // range.
  mark_applied();
  show_notice(QString());
  refresh_dialog_list();
}

void TrimDialog::apply_to_all() {
  if (!editor_.has_axis()) return;
  // The same times for every input: an end at this input's end means each
  // input's own end. Inputs shorter than its start keep what they had.
  const auto range = editor_.range();
  const RangeForAll outcome = range_for_all(items_, range);
  for (const std::string& key : outcome.keys) {
    inputs_.set_input_range_for_key(key, range);
    // The range just written replaces whatever edit was waiting for this input. Inputs not among
    // the outcome's keys keep theirs, and closing still asks about them.
    unapplied_.erase(key);
  }
  mark_applied();
  show_notice(QString());
  refresh_dialog_list();
  // Shown last, so the list behind the message already has the new ranges.
  const std::string notice = range_for_all_notice(outcome, items_.size(), translator_);
  if (!notice.empty())
    show_info(text_of(translator_, "msg.trim_apply_all_missed_title", "一部の入力には適用していません"), qt_text(notice));
}

void TrimDialog::clear_current() {
  if (items_.empty()) return;
  inputs_.set_input_range_for_key(current_item().key, std::nullopt);
  // Reset before mark_applied, which takes the editor's bounds as the reference; the other way
  // round, the reset bounds would count as a new edit.
  editor_.reset();
  mark_applied();
  show_notice(QString());
  show_bounds();
}

void TrimDialog::clear_all() {
  for (const auto& item : items_) inputs_.set_input_range_for_key(item.key, std::nullopt);
  // Edits waiting for other inputs go too; left in place, they would come back when their rows are
  // selected.
  unapplied_.clear();
  editor_.reset();
  mark_applied();
  show_notice(QString());
  show_bounds();
}

// Escape and the window's close button also end up here in a QDialog, so the question is asked
// however the dialog is closed. The shown input's edit is first put with the others, so one pass
// handles them all.
void TrimDialog::reject() {
  stop_playing();
  keep_unapplied();
  if (!unapplied_.empty()) {
    std::string names;
    // Goes through the items rather than the map, so the names appear in the order of the list.
    for (const auto& item : items_)
      if (unapplied_.contains(item.key)) names += "\n" + item.label;
    const Translator& tr = translator_;
    const UnappliedAnswer answer =
        ask_unapplied(text_of(tr, "msg.trim_unapplied_title", "未適用の範囲"),
                      qt_text(tr.tr("msg.trim_unapplied_body",
                                    "次の入力の範囲は変更されていますが、まだ適用されていません:{names}\n\n閉じる前に適用しますか？",
                                    {{"names", names}})));
    if (answer == UnappliedAnswer::cancel) {
      // Still open: the shown input's edit goes back to being the editor's own.
      if (!items_.empty()) unapplied_.erase(current_item().key);
      return;
    }
    // The kept ranges are written as they are, so none of the inputs has to be opened again.
    // Discarding skips this and only clears them.
    if (answer == UnappliedAnswer::apply)
      for (const auto& [key, kept] : unapplied_) inputs_.set_input_range_for_key(key, kept.range);
    unapplied_.clear();
  }
  QDialog::reject();
}

cv::Size TrimDialog::canvas_size() const {
  return {std::max(1, widgets_.canvas->width()), std::max(1, widgets_.canvas->height())};
}

// Composes anew from the full-size picture, so repeated resizes do not add up their losses. With
// no picture the canvas is emptied.
void TrimDialog::draw_shown() {
  if (image_.empty()) return widgets_.canvas->clear_picture();
  const PicturePlacement placement = fit_picture(canvas_size(), image_.size());
  widgets_.canvas->show_picture(compose_over_checkerboard(image_, placement.size, CHECKERBOARD_SQUARE),
                                {placement.offset.x, placement.offset.y});
}

}  // namespace vistrel::gui
