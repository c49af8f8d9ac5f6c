/*
 * Keeps the selection in picture pixels and reshapes it from canvas points. A press that lands on
 * the picture or a handle records the start point, the hit and a copy of the selection; drag_to
 * then works out every new selection from that copy, not from the previous step, so clamping along
 * the way does not accumulate. drag and release do nothing until a press has succeeded, and the
 * conversions rely on the image box set beforehand.
 */
#include "core/crop/crop_selection_editor.h"

#include <cmath>

namespace vistrel {

// A running drag ends first, because its start point and selection copy are in the old picture's
// pixels.
void CropSelectionEditor::set_picture(cv::Size picture, const std::optional<CropInfo>& stored) {
  end_drag();
  picture_ = picture;
  reset_selection(stored);
}

void CropSelectionEditor::clear_picture() {
  end_drag();
  picture_.reset();
  selection_.reset();
}

void CropSelectionEditor::reset_selection(const std::optional<CropInfo>& stored) {
  if (!picture_) return;
  std::optional<CropRect> s;
  if (stored) s = crop_info_to_selection(*picture_, *stored);
  selection_ = fit_ratio_inside_selection(*picture_, s.value_or(full_image_selection(*picture_)), ratio_);
}

// The ratio is kept even without a picture, so the next reset_selection applies it.
void CropSelectionEditor::set_ratio(std::optional<double> ratio) {
  ratio_ = ratio;
  if (picture_ && selection_ && ratio_) selection_ = fit_ratio_inside_selection(*picture_, *selection_, ratio_);
}

std::optional<CropRect> CropSelectionEditor::canvas_selection() const {
  if (!picture_ || !selection_) return std::nullopt;
  return image_to_canvas_rect(image_box_, *picture_, *selection_);
}

std::optional<CropInfo> CropSelectionEditor::crop_info() const {
  if (!picture_ || !selection_) return std::nullopt;
  return selection_to_crop_info(*picture_, *selection_);
}

CropHit CropSelectionEditor::hit(CropPoint canvas) const { return hit_test_crop_control(canvas_selection(), canvas); }

bool CropSelectionEditor::press(CropPoint canvas) {
  end_drag();
  if (!picture_) return false;
  const CropHit h = hit(canvas);
  // A handle that reaches beyond the picture still counts.
  if (!is_point_inside_image(image_box_, canvas) && h.mode != CropDragMode::resize) return false;
  // The start is clamped into the picture, so a handle grabbed just outside begins at the border.
  drag_start_ = canvas_to_image_point(image_box_, *picture_, canvas);
  drag_hit_ = h;
  drag_selection_ = selection_;
  new_selection_started_ = false;
  return true;
}

void CropSelectionEditor::drag(CropPoint canvas) {
  if (!picture_ || !drag_start_) return;
  drag_to(canvas);
}

void CropSelectionEditor::drag_to(CropPoint canvas) {
  const cv::Size picture = *picture_;
  const CropPoint p = canvas_to_image_point(image_box_, picture, canvas);
  switch (drag_hit_.mode) {
    case CropDragMode::move:
      selection_ = move_selection_by_delta(picture, drag_selection_, *drag_start_, p);
      break;
    case CropDragMode::resize:
      selection_ = build_selection_from_handle(picture, ratio_, drag_selection_, *drag_hit_.handle, p);
      break;
    case CropDragMode::new_selection:
      // From a start at (100, 100), a pointer at (101, 101.5) keeps the old selection, while (102,
      // 100) begins a new one. After that the flag skips this test, so coming back near the start
      // shrinks the new rectangle instead of restoring the old one.
      if (!new_selection_started_ && std::abs(p.x - drag_start_->x) < NEW_SELECTION_THRESHOLD &&
          std::abs(p.y - drag_start_->y) < NEW_SELECTION_THRESHOLD) {
        selection_ = drag_selection_;
        break;
      }
      new_selection_started_ = true;
      const CropPoint q = apply_ratio_to_drag(picture, ratio_, *drag_start_, p);
      selection_ = clamp_selection(picture, normalize_selection(picture, drag_start_->x, drag_start_->y, q.x, q.y));
      break;
  }
}

void CropSelectionEditor::release(CropPoint canvas) {
  if (!picture_ || !drag_start_) return;
  drag_to(canvas);
  // A click never changes the selection.
  if (drag_hit_.mode == CropDragMode::new_selection && !new_selection_started_) selection_ = drag_selection_;
  end_drag();
}

void CropSelectionEditor::nudge(double dx, double dy) {
  if (!picture_ || !selection_ || dragging()) return;
  // Only the difference of the two points counts, so starting at zero makes (dx, dy) the shift.
  selection_ = move_selection_by_delta(*picture_, selection_, {0.0, 0.0}, {dx, dy});
}

std::optional<CropHit> CropSelectionEditor::hover(CropPoint canvas) const {
  if (!picture_) return std::nullopt;
  const CropHit h = hit(canvas);
  if (!is_point_inside_image(image_box_, canvas) && h.mode != CropDragMode::resize) return std::nullopt;
  return h;
}

void CropSelectionEditor::end_drag() {
  drag_start_.reset();
  drag_hit_ = {};
  drag_selection_.reset();
  new_selection_started_ = false;
}

}  // namespace vistrel
