/*
 * Connects the boxes, the canvas, the selection editor and the preview loader of the manual crop
 * dialog. A change of item or source leads to load_preview, whose answer comes back later in
 * on_preview_loaded and sets the editor's picture and the canvas together. Signatures of key,
 * source and number tell whether the preview shown, or the one being read, is already what the
 * boxes ask for. Canvas input goes to the editor, and draw_selection_overlay then refreshes the
 * text and the canvas. Only the apply and clear methods write crops to the input model.
 */
#include "gui/crop/manual_crop_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

#include "core/crop/manual_crop.h"
#include "gui/crop/crop_canvas.h"
#include "gui/crop/crop_preview_loader.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/layout_parts.h"
#include "gui/widgets/modal.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/window_fit.h"
#include "gui/widgets/separated_text_label.h"
#include "gui/widgets/wrapping_row.h"

namespace vistrel::gui {

// The range is not checked here; valueFromText applies it. At most nine digits, 999999999, keep
// the number within an int, and an empty box is Intermediate so that it can be cleared before a
// new number is typed.
QValidator::State FrameNumberSpinBox::validate(QString& text, int&) const {
  const QString digits = text.trimmed();
  if (digits.isEmpty()) return QValidator::Intermediate;
  if (digits.size() > 9) return QValidator::Invalid;
  for (const QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QValidator::Invalid;
  return QValidator::Acceptable;
}

// With a maximum of 99, the text 250 gives 99. Empty text does not convert, so the present value
// stays. The clamp works on the 64-bit number, before the cast to int.
int FrameNumberSpinBox::valueFromText(const QString& text) const {
  bool ok = false;
  const qlonglong number = text.trimmed().toLongLong(&ok);
  if (!ok) return value();
  return static_cast<int>(std::clamp<qlonglong>(number, minimum(), maximum()));
}

ManualCropDialog::ManualCropDialog(std::vector<ManualCropItem> items, InputListModel& inputs,
                                   const Translator& translator, const FontSet& fonts, QWidget* parent)
    : QDialog(parent), items_(std::move(items)), inputs_(inputs), translator_(translator), fonts_(fonts) {
  // The first answer arrives through the event loop, after the constructor has returned, so a
  // replacement put here right after construction is in place before a failed read is reported.
  show_error = [this](const QString& title, const QString& body) {
    exec_modal(new QMessageBox(QMessageBox::Critical, title, body, QMessageBox::Ok, this));
  };
  loader_ = new CropPreviewLoader(translator_, this);
  loader_->on_loaded = [this](CropPreviewAnswer answer) { on_preview_loaded(std::move(answer)); };
  build();
  // build() fills the rows with the bare labels; this replaces them with texts made from the
  // stored crops.
  refresh_dialog_list();
  // Comes last because it emits currentRowChanged, which starts the first read and needs the
  // loader, the boxes and the connections.
  if (!items_.empty()) widgets_.item_list->setCurrentRow(0);
}

ManualCropDialog::~ManualCropDialog() {
  // The override cursor belongs to the application, not to the dialog, so one set for a read still
  // under way would outlast it.
  set_busy(false);
  // Hiding the dialog takes the focus from the number box, which would
  // report an edit to a dialog whose members are already gone.
  for (QWidget* sender : std::initializer_list<QWidget*>{widgets_.item_list, widgets_.source_combo,
                                                          widgets_.number_spin, widgets_.ratio_combo})
    if (sender) QObject::disconnect(sender, nullptr, this, nullptr);
}

bool ManualCropDialog::loading() const { return loader_->busy(); }

// The widgets are created and laid out first, then stored in widgets_, then given their starting
// values, and connected last, so that setting them up starts no read.
void ManualCropDialog::build() {
  const Translator& tr = translator_;
  setWindowTitle(text_of(tr, "dialog.manual_crop_title", "手動クロップ設定"));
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
  list->setObjectName("crop_item_list");
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The fixed width takes in the scroll bar, which is always shown, and both frame edges, so that
  // the 32 characters are left for the text.
  list->setFixedWidth(layout::chars_width(list, 32) + list->verticalScrollBar()->sizeHint().width() +
                      2 * list->frameWidth());
  list->setMinimumHeight(list->fontMetrics().height() * 8);
  for (const auto& item : items_) list->addItem(qt_text(item.label));
  left_column->addWidget(list, 1);
  grid->addWidget(left, 0, 0);

  auto* right = new QWidget(this);
  auto* right_column = layout::vbox(right, 0);
  right_column->setContentsMargins(0, 10, 10, 10);
  auto* control_row = new WrappingRow(right, 12, 4);
  auto* control_part = new QWidget(control_row);
  auto* controls = layout::hbox(control_part);
  auto* source = new QComboBox(right);
  source->setObjectName("crop_source_combo");
  layout::set_width_in_chars(source, 14);
  auto* number_caption = layout::label(right, text_of(tr, "label.crop_frame_number", "フレーム番号:"));
  auto* spin = new FrameNumberSpinBox(right);
  spin->setObjectName("crop_number_spin");
  spin->setRange(0, 9999999);
  spin->setAlignment(Qt::AlignCenter);
  // With tracking on, typing 250 would report 2, 25 and 250 and could start a read for each; with
  // it off, the number is reported when editing ends.
  spin->setKeyboardTracking(false);
  // Qt's default mode would go back to the previous value instead of the nearest one.
  spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  layout::set_width_in_chars(spin, 8);
  auto* ratio = new QComboBox(right);
  ratio->setObjectName("crop_ratio_combo");
  for (const auto& choice : CROP_RATIO_CHOICES) ratio->addItem(qt_text(crop_ratio_label(choice, tr)));
  layout::set_width_in_chars(ratio, 8);
  // The selection text ends the control row, or goes under it where the
  // dialog is too narrow. Its room is that of the widest text (pictures up to
  // 9999 px), on two lines that break between the selection and the source,
  // never inside a size; so the canvas below stays in place while it changes.
  auto* selection = new SeparatedTextLabel(right);
  selection->setObjectName("crop_selection_label");
  selection->setFont(fonts_.small);
  const cv::Size widest_picture(9999, 9999);
  selection->reserve_room_for(
      qt_text(crop_selection_size_text(widest_picture, full_image_selection(widest_picture), tr)));
  controls->addWidget(layout::label(right, text_of(tr, "label.crop_preview_source", "プレビュー元:")));
  controls->addWidget(source);
  controls->addWidget(number_caption);
  controls->addWidget(spin);
  controls->addWidget(layout::label(right, text_of(tr, "label.crop_aspect_ratio", "比率:")));
  controls->addWidget(ratio);
  selection->setParent(control_row);
  control_row->set_parts(control_part, selection);
  right_column->addWidget(control_row);
  right_column->addSpacing(6);

  // The canvas keeps a reference to editor_ and draws from it, so a changed selection needs a
  // repaint but no copy.
  auto* canvas = new CropCanvas(editor_, right);
  canvas->setObjectName("crop_canvas");
  right_column->addWidget(canvas, 1);

  right_column->addSpacing(10);
  auto* buttons = layout::hbox(nullptr);
  buttons->addStretch(1);
  auto make_button = [&](std::string_view key, std::string_view japanese, const char* name) {
    auto* b = layout::button(right, text_of(tr, key, japanese), 0, name);
    // Return belongs to the number box; no button is the dialog's default.
    b->setAutoDefault(false);
    b->setDefault(false);
    buttons->addWidget(b);
    return b;
  };
  widgets_.apply_button = make_button("button.apply_current_crop", "適用", "crop_apply_button");
  widgets_.apply_all_button = make_button("button.apply_all_crop", "全ファイル適用", "crop_apply_all_button");
  widgets_.clear_button = make_button("button.clear_current_crop", "クリア", "crop_clear_button");
  widgets_.clear_all_button = make_button("button.clear_all_crop", "全ファイルクリア", "crop_clear_all_button");
  buttons->addSpacing(12);
  widgets_.close_button = make_button("button.close", "閉じる", "crop_close_button");
  right_column->addLayout(buttons);
  grid->addWidget(right, 0, 1);

  // apply_source_controls works on widgets_, so these are stored before it is called.
  widgets_.item_list = list;
  widgets_.source_combo = source;
  widgets_.number_caption = number_caption;
  widgets_.number_spin = spin;
  widgets_.ratio_combo = ratio;
  widgets_.selection_label = selection;
  widgets_.canvas = canvas;
  apply_source_controls(crop_source_controls(InputMode::media, 1, CropPreviewSource::middle, 0));
  // The call above set the range for a count of 1. Opened again, the box takes numbers up to seven
  // digits until the real count is known.
  spin->setRange(0, 9999999);

  connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) on_item_select();
  });
  connect(source, &QComboBox::activated, this, [this] { on_source_change(); });
  connect(spin, &QSpinBox::valueChanged, this, [this] { on_source_change(); });
  // editingFinished also comes on Return or loss of focus with the value unchanged. When it
  // follows valueChanged and the count is known, the second call finds its signature already
  // pending and starts nothing.
  connect(spin, &QSpinBox::editingFinished, this, [this] { on_source_change(); });
  // activated comes from the user's choice and not from setCurrentIndex, so clear_current and
  // clear_all can reset the box without running on_ratio_change.
  connect(ratio, &QComboBox::activated, this, [this] { on_ratio_change(); });
  connect(widgets_.apply_button, &QPushButton::clicked, this, [this] { apply_to_current(); });
  connect(widgets_.apply_all_button, &QPushButton::clicked, this, [this] { apply_to_all(); });
  connect(widgets_.clear_button, &QPushButton::clicked, this, [this] { clear_current(); });
  connect(widgets_.clear_all_button, &QPushButton::clicked, this, [this] { clear_all(); });
  // Closing drops a selection that was not applied, without asking.
  connect(widgets_.close_button, &QPushButton::clicked, this, [this] { reject(); });
  // Each start() begins the 120 ms anew, so dragging the window's edge through many sizes ends in
  // one fit.
  refit_timer_ = new QTimer(this);
  refit_timer_->setSingleShot(true);
  refit_timer_->setInterval(120);
  connect(refit_timer_, &QTimer::timeout, this, [this] {
    if (!image_.empty()) loader_->refit(image_, canvas_size());
  });
  // The captured picture keeps its pixels alive until this call, so an equal data pointer means
  // the same picture, not a new one at a reused address.
  loader_->on_refitted = [this](cv::Mat display, cv::Size size, const cv::Mat& picture) {
    // Only for the picture and the size still shown.
    if (image_.data != picture.data || size != canvas_size()) return;
    const ImageBox box = crop_preview_box(size, picture.size());
    widgets_.canvas->show_picture(std::move(display), {box.x, box.y});
  };
  canvas->on_resized = [this] { refit_after_resize(); };
  canvas->on_press = [this](CropPoint at) { on_canvas_press(at); };
  canvas->on_drag = [this](CropPoint at) { on_canvas_drag(at); };
  canvas->on_release = [this](CropPoint at) { on_canvas_release(at); };
  canvas->on_nudge = [this](int dx, int dy) { on_nudge(dx, dy); };
}

void ManualCropDialog::refresh_dialog_list() {
  // Rows keep their selection: only their texts change.
  const ManualCropMap& crops = inputs_.manual_crop_settings();
  // Rows were added in the order of items_, so one index serves both.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (QListWidgetItem* row = widgets_.item_list->item(static_cast<int>(i)))
      row->setText(qt_text(_format_manual_crop_label(items_[i].label, items_[i].key, crops, translator_)));
  }
}

// offered_sources_ runs parallel to the rows of the source box, so the box's index finds the
// choice. With nothing selected there is none.
std::optional<CropPreviewSource> ManualCropDialog::chosen_source() const {
  const int index = widgets_.source_combo->currentIndex();
  if (index < 0 || index >= static_cast<int>(offered_sources_.size())) return std::nullopt;
  return offered_sources_[static_cast<std::size_t>(index)];
}

void ManualCropDialog::apply_source_controls(const CropSourceControls& c) {
  const Translator& tr = translator_;
  // Without the blockers, setting the number box would emit valueChanged and call
  // on_source_change, which leads back here.
  const QSignalBlocker block_combo(widgets_.source_combo);
  const QSignalBlocker block_spin(widgets_.number_spin);
  QComboBox* combo = widgets_.source_combo;
  if (c.image_number) {
    // The box is refilled only when it holds other choices or nothing, and offered_sources_
    // changes with it to keep the two in step.
    if (offered_sources_ != std::vector{CropPreviewSource::image}) {
      combo->clear();
      combo->addItem(qt_text(crop_preview_source_label(IMAGE_PREVIEW_SOURCE, tr)));
      offered_sources_ = {CropPreviewSource::image};
    }
    combo->setCurrentIndex(0);
    widgets_.number_caption->setText(text_of(tr, "label.crop_image_number", "画像番号:"));
  } else {
    // Length alone tells the lists apart: the image list has one entry, so this relies on the
    // video list not having exactly one.
    if (offered_sources_.size() != VIDEO_PREVIEW_SOURCES.size()) {
      combo->clear();
      offered_sources_.clear();
      for (const auto& choice : VIDEO_PREVIEW_SOURCES) {
        combo->addItem(qt_text(crop_preview_source_label(choice, tr)));
        offered_sources_.push_back(choice.source);
      }
    }
    const auto at = std::find(offered_sources_.begin(), offered_sources_.end(), c.source);
    combo->setCurrentIndex(static_cast<int>(at - offered_sources_.begin()));
    widgets_.number_caption->setText(text_of(tr, "label.crop_frame_number", "フレーム番号:"));
  }
  // The range goes first because setValue clamps to it: under an old maximum of 99, a new value of
  // 250 would end up as 99.
  widgets_.number_spin->setRange(static_cast<int>(c.minimum), static_cast<int>(c.maximum));
  widgets_.number_spin->setValue(static_cast<int>(c.number));
  widgets_.number_spin->setEnabled(c.number_enabled);
}

std::optional<CropPreviewSignature> ManualCropDialog::set_source_controls_for_item() {
  if (items_.empty()) return std::nullopt;
  const ManualCropItem& item = current_item();
  std::optional<int> count;
  if (item.kind == InputMode::images) {
    // The paths give the count without a read; an empty list counts as 1.
    count = std::max<int>(1, static_cast<int>(item.paths.size()));
  } else if (const auto it = frame_count_cache_.find(item.key); it != frame_count_cache_.end()) {
    count = it->second;
  }
  if (!count) {
    // The count arrives with the preview; until then only the kind is shown.
    const auto source = chosen_source().value_or(CropPreviewSource::middle);
    // apply_source_controls overwrites the number, so it is saved first and set again under the
    // wide range: a typed 250 reaches the request, and the answer corrects it later. This blocker
    // is needed as well because the ones inside that call end with it.
    const QSignalBlocker block_spin(widgets_.number_spin);
    const int number = widgets_.number_spin->value();
    apply_source_controls(crop_source_controls(item.kind, 1, source, 0));
    widgets_.number_spin->setRange(0, 9999999);
    widgets_.number_spin->setValue(number);
    return std::nullopt;
  }
  const CropSourceControls c = crop_source_controls(item.kind, *count, chosen_source(), widgets_.number_spin->value());
  apply_source_controls(c);
  // Built from the corrected values, not the typed ones: if 250 is corrected to 99, it matches a
  // preview of frame 99 and nothing is read again.
  return CropPreviewSignature{item.key, c.source, c.number};
}

bool ManualCropDialog::ensure_current_preview_loaded() {
  const auto signature = set_source_controls_for_item();
  // Two empty optionals compare equal, so without the first test an unknown count would match when
  // no preview is shown. During a read the picture is about to be replaced: with frame 10 shown
  // and 20 being read, going back to 10 starts a new read, and the answer for 20 is dropped.
  if (signature && !loading() && signature == preview_signature_) return true;
  // The read under way will bring this very preview; asking again would only start it over.
  if (signature && loading() && signature == pending_signature_) return false;
  load_preview();
  return false;
}

void ManualCropDialog::load_preview() {
  if (items_.empty()) return;
  // With a known count this also corrects the boxes, so the source and number taken below are the
  // corrected ones. With an unknown count the signature stays empty, and a further change starts
  // another read.
  pending_signature_ = set_source_controls_for_item();
  CropPreviewRequest request;
  request.item = current_item();
  request.source = chosen_source();
  request.number = widgets_.number_spin->value();
  if (const auto it = frame_count_cache_.find(request.item.key); it != frame_count_cache_.end())
    request.frame_count = it->second;
  // The size as it is now; on_preview_loaded checks whether it still holds.
  request.canvas = canvas_size();
  set_busy(true);
  loader_->request(std::move(request));
}

// The loader passes on just the latest answer, so one set_busy(false) ends the busy pointer for
// all the reads it replaced.
void ManualCropDialog::on_preview_loaded(CropPreviewAnswer answer) {
  set_busy(false);
  pending_signature_.reset();
  // With the count stored, set_source_controls_for_item can give a signature for this input
  // without waiting for a read.
  frame_count_cache_[answer.item_key] = answer.frame_count;
  apply_source_controls(answer.controls);
  if (!answer.error.empty() || answer.picture.empty()) {
    // The old picture and its signature go before the message is shown, so the canvas does not
    // keep showing a preview that the boxes no longer describe.
    image_.release();
    editor_.clear_picture();
    preview_signature_.reset();
    draw_preview();
    const Translator& tr = translator_;
    show_error(text_of(tr, "msg.error_title", "エラー"),
               qt_text(tr.tr("msg.crop_preview_error", "プレビュー画像を読み込めませんでした:\n{error}",
                             {{"error", answer.error}})));
    return;
  }
  image_ = std::move(answer.picture);
  // The crop stored for this input goes to the editor along with the new picture's size. The
  // signature then takes the answer's corrected values, the same ones the boxes were just given.
  editor_.set_picture(image_.size(), _get_manual_crop_for_key(inputs_.manual_crop_settings(), answer.item_key));
  preview_signature_ = CropPreviewSignature{answer.item_key, answer.controls.source, answer.controls.number};
  // If the canvas was resized during the read, the prepared display no longer fits, and
  // draw_preview composes a new one on the UI thread.
  if (answer.display_canvas == canvas_size()) {
    const ImageBox box = crop_preview_box(answer.display_canvas, image_.size());
    editor_.set_image_box(box);
    widgets_.canvas->show_picture(std::move(answer.display), {box.x, box.y});
    draw_selection_overlay();
  } else {
    draw_preview();
  }
}

cv::Size ManualCropDialog::canvas_size() const {
  return {std::max(1, widgets_.canvas->width()), std::max(1, widgets_.canvas->height())};
}

void ManualCropDialog::draw_preview() {
  CropCanvas* canvas = widgets_.canvas;
  if (image_.empty()) {
    canvas->clear_picture();
    widgets_.selection_label->clear();
    return;
  }
  const cv::Size size = canvas_size();
  const ImageBox box = crop_preview_box(size, image_.size());
  // The editor and the canvas get the same box, so that the overlay lies on the picture.
  editor_.set_image_box(box);
  canvas->show_picture(compose_crop_preview(image_, size), {box.x, box.y});
  draw_selection_overlay();
}

void ManualCropDialog::refit_after_resize() {
  CropCanvas* canvas = widgets_.canvas;
  if (image_.empty() || !canvas->has_picture()) return draw_preview();
  const cv::Size size = canvas_size();
  const ImageBox box = crop_preview_box(size, image_.size());
  // The editor's box changes at once, so the overlay follows the stretched picture and does not
  // wait for the sharp one.
  editor_.set_image_box(box);
  canvas->stretch_picture(QRect(box.x, box.y, box.width, box.height));
  draw_selection_overlay();
  refit_timer_->start();
}

// The text is empty without a picture or a selection. update() only schedules a repaint, in which
// the canvas reads the editor again.
void ManualCropDialog::draw_selection_overlay() {
  const auto& selection = editor_.selection();
  widgets_.selection_label->setText(
      editor_.has_picture() && selection
          ? qt_text(crop_selection_size_text(editor_.picture(), *selection, translator_))
          : QString());
  widgets_.canvas->update();
}

void ManualCropDialog::set_busy(bool busy) {
  // Qt keeps override cursors on a stack. A second read started during the first must not push
  // another, since only one answer comes back to take it off.
  if (busy == busy_cursor_) return;
  busy_cursor_ = busy;
  if (busy) QApplication::setOverrideCursor(Qt::BusyCursor);
  else QApplication::restoreOverrideCursor();
}

void ManualCropDialog::on_item_select() {
  const int row = widgets_.item_list->currentRow();
  if (row < 0 || row >= static_cast<int>(items_.size())) return;
  // Set before load_preview, which reads current_item(). An invalid row has already returned, so
  // the index stays on an existing item.
  current_index_ = row;
  load_preview();
}

void ManualCropDialog::on_source_change() { ensure_current_preview_loaded(); }

void ManualCropDialog::on_ratio_change() {
  const int index = widgets_.ratio_combo->currentIndex();
  if (index < 0 || index >= static_cast<int>(CROP_RATIO_CHOICES.size())) return;
  editor_.set_ratio(CROP_RATIO_CHOICES[static_cast<std::size_t>(index)].ratio);
  draw_selection_overlay();
}

void ManualCropDialog::apply_to_current() {
  const auto crop = editor_.crop_info();
  // Without a crop the stored one is left as it is; removing it is the task of clear_current.
  if (!crop || items_.empty()) return;
  inputs_._set_manual_crop_for_key(current_item().key, crop);
  // The row texts are made from the model's crops, so this has to follow the write.
  refresh_dialog_list();
}

void ManualCropDialog::apply_to_all() {
  const auto crop = editor_.crop_info();
  if (!crop) return;
  // Stored as fractions: each input applies it at its own resolution.
  const CropInfo normalised = _normalize_crop_info(crop);
  for (const auto& item : items_) inputs_._set_manual_crop_for_key(item.key, normalised);
  refresh_dialog_list();
}

void ManualCropDialog::clear_current() {
  if (items_.empty()) return;
  inputs_._set_manual_crop_for_key(current_item().key, std::nullopt);
  // setCurrentIndex does not emit activated, so on_ratio_change does not run and the editor has to
  // be given the empty ratio separately.
  widgets_.ratio_combo->setCurrentIndex(0);
  editor_.set_ratio(std::nullopt);
  editor_.reset_selection(std::nullopt);
  refresh_dialog_list();
  draw_selection_overlay();
}

void ManualCropDialog::clear_all() {
  // The crops of all the listed inputs go, including those whose preview was never opened; the
  // ratio and the selection are then reset as in clear_current.
  for (const auto& item : items_) inputs_._set_manual_crop_for_key(item.key, std::nullopt);
  widgets_.ratio_combo->setCurrentIndex(0);
  editor_.set_ratio(std::nullopt);
  editor_.reset_selection(std::nullopt);
  refresh_dialog_list();
  draw_selection_overlay();
}

void ManualCropDialog::on_canvas_press(CropPoint at) {
  // A number typed without confirming takes effect first; while that
  // preview is read, the press has nothing to act on.
  if (!ensure_current_preview_loaded()) return;
  editor_.press(at);
  draw_selection_overlay();
}

void ManualCropDialog::on_canvas_drag(CropPoint at) {
  // A press that was dropped during a read, or that started no drag, may still be followed by
  // moves and a release; both handlers ignore them.
  if (!editor_.dragging()) return;
  editor_.drag(at);
  draw_selection_overlay();
}

void ManualCropDialog::on_canvas_release(CropPoint at) {
  if (!editor_.dragging()) return;
  editor_.release(at);
  draw_selection_overlay();
}

void ManualCropDialog::on_nudge(int dx, int dy) {
  editor_.nudge(dx, dy);
  draw_selection_overlay();
}

}  // namespace vistrel::gui
