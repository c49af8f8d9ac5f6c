// The manual crop dialog: the inputs on the left, the preview of the chosen
// still on the right with its source, number and ratio choices and the
// selection text above it, and the buttons that store or clear the crop of
// the current input or of all of them. The selection is edited on the
// canvas (core/crop/crop_selection_editor.h); the previews are read off the
// UI thread while the pointer shows that the dialog is busy.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/crop/crop_preview_source.h"
#include "core/crop/crop_selection_editor.h"
#include "core/crop/manual_crop_assignments.h"
#include "core/text/tr.h"
#include "gui/inputs/input_list_model.h"
#include "gui/widgets/fonts.h"

namespace vistrel::gui {

class CropCanvas;
class CropPreviewLoader;
struct CropPreviewAnswer;

// A spin box in which any number may be typed: when editing ends, a number
// beyond the range becomes the nearest end of it (typing 250 where the last
// frame is 99 shows frame 99) rather than being refused key by key.
class FrameNumberSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  int valueFromText(const QString& text) const override;
};

struct ManualCropDialogWidgets {
  QPointer<QListWidget> item_list;
  QPointer<QComboBox> source_combo;
  QPointer<QLabel> number_caption;
  QPointer<FrameNumberSpinBox> number_spin;
  QPointer<QComboBox> ratio_combo;
  QPointer<QLabel> selection_label;
  QPointer<CropCanvas> canvas;
  QPointer<QPushButton> apply_button;
  QPointer<QPushButton> apply_all_button;
  QPointer<QPushButton> clear_button;
  QPointer<QPushButton> clear_all_button;
  QPointer<QPushButton> close_button;
};

class ManualCropDialog : public QDialog {
 public:
  static constexpr int START_WIDTH = 1040;
  static constexpr int START_HEIGHT = 760;
  static constexpr int MIN_WIDTH = 900;
  static constexpr int MIN_HEIGHT = 650;

  // `items` are the inputs as they were when the dialog opened; assignments
  // are read from and written to `inputs`.
  ManualCropDialog(std::vector<ManualCropItem> items, InputListModel& inputs, const Translator& translator,
                   const FontSet& fonts, QWidget* parent);
  ~ManualCropDialog() override;

  const ManualCropDialogWidgets& widgets() const { return widgets_; }
  const CropSelectionEditor& editor() const { return editor_; }
  int current_index() const { return current_index_; }
  const std::optional<CropPreviewSignature>& preview_signature() const { return preview_signature_; }
  bool loading() const;
  // The full-size picture shown, BGRA; empty when none is.
  const cv::Mat& preview_image() const { return image_; }

  // The error box for a preview that cannot be read; tests put their own here.
  std::function<void(const QString& title, const QString& body)> show_error;

  void on_item_select();
  void on_source_change();
  void on_ratio_change();
  void apply_to_current();
  void apply_to_all();
  void clear_current();
  void clear_all();

 private:
  void build();
  void refresh_dialog_list();
  const ManualCropItem& current_item() const { return items_[static_cast<std::size_t>(current_index_)]; }
  std::optional<CropPreviewSource> chosen_source() const;
  // Sets the source box, caption and number box for the current item when
  // its count is known; returns the signature they give, or nothing while
  // the count is not known yet.
  std::optional<CropPreviewSignature> set_source_controls_for_item();
  void apply_source_controls(const CropSourceControls& controls);
  // Returns yes when the shown preview is the one the controls ask for;
  // otherwise starts reading it.
  bool ensure_current_preview_loaded();
  void load_preview();
  void on_preview_loaded(CropPreviewAnswer answer);
  // The canvas's size in pixels, never empty.
  cv::Size canvas_size() const;
  void draw_preview();
  // After a resize: the picture stretched at once, a sharp one fitted off
  // the UI thread once the size has settled.
  void refit_after_resize();
  void draw_selection_overlay();
  void set_busy(bool busy);

  void on_canvas_press(CropPoint at);
  void on_canvas_drag(CropPoint at);
  void on_canvas_release(CropPoint at);
  void on_nudge(int dx, int dy);

  std::vector<ManualCropItem> items_;
  InputListModel& inputs_;
  const Translator& translator_;
  const FontSet& fonts_;
  ManualCropDialogWidgets widgets_;
  CropPreviewLoader* loader_ = nullptr;

  int current_index_ = 0;
  cv::Mat image_;
  CropSelectionEditor editor_;
  std::optional<CropPreviewSignature> preview_signature_;
  std::optional<CropPreviewSignature> pending_signature_;
  std::map<std::string, int> frame_count_cache_;
  std::vector<CropPreviewSource> offered_sources_;
  bool busy_cursor_ = false;
  class QTimer* refit_timer_ = nullptr;
};

}  // namespace vistrel::gui
