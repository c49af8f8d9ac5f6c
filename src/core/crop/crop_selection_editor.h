// Editing the crop selection with the mouse and keys: a press starts drawing a
// new selection, moving it or resizing it by a handle; dragging shapes it;
// releasing ends the edit, and a click that never moved leaves the selection
// as it was. Knows the picture's size and where it is drawn, nothing of files
// or widgets; the crop dialog feeds it canvas points.
#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "core/crop/crop_selection.h"

namespace vistrel {

class CropSelectionEditor {
 public:
  // A freshly loaded picture: the selection is the stored crop, or the whole
  // picture when there is none (or it gives no area), fitted to the ratio.
  void set_picture(cv::Size picture, const std::optional<CropInfo>& stored);
  // A failed load: no picture, no selection.
  void clear_picture();
  // Back to the stored crop (or the whole picture), fitted to the ratio.
  void reset_selection(const std::optional<CropInfo>& stored);
  void set_image_box(const ImageBox& box) { image_box_ = box; }
  // A chosen ratio shrinks the selection to fit it; free leaves it alone.
  void set_ratio(std::optional<double> ratio);

  // Returns whether the press began an edit: a press outside the picture
  // that hits no handle does nothing.
  bool press(CropPoint canvas);
  void drag(CropPoint canvas);
  void release(CropPoint canvas);
  // Moves the selection by whole picture pixels, stopping at the border.
  void nudge(double dx, double dy);
  // What a press at this canvas point would do, for the pointer's shape;
  // nothing outside the picture away from every handle.
  std::optional<CropHit> hover(CropPoint canvas) const;

  bool has_picture() const { return picture_.has_value(); }
  cv::Size picture() const { return picture_.value_or(cv::Size()); }
  const ImageBox& image_box() const { return image_box_; }
  std::optional<double> ratio() const { return ratio_; }
  const std::optional<CropRect>& selection() const { return selection_; }
  // The selection on the canvas, where the overlay draws it.
  std::optional<CropRect> canvas_selection() const;
  std::optional<CropInfo> crop_info() const;
  bool dragging() const { return drag_start_.has_value(); }

 private:
  CropHit hit(CropPoint canvas) const;
  void drag_to(CropPoint canvas);
  void end_drag();

  std::optional<cv::Size> picture_;
  ImageBox image_box_;
  std::optional<double> ratio_;
  std::optional<CropRect> selection_;

  std::optional<CropPoint> drag_start_;
  CropHit drag_hit_;
  std::optional<CropRect> drag_selection_;
  bool new_selection_started_ = false;
};

}  // namespace vistrel
