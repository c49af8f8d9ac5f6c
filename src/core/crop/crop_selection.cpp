/*
 * Does the geometry of the crop selection, which is held in picture pixels as doubles. An image
 * box says where the picture sits on the canvas, and mouse points go through it into picture
 * coordinates and selections back out to be drawn. Drags build a new selection from the one at the
 * press and the current point, and clamping keeps resized ones inside the picture. A finished
 * selection is stored as CropInfo, with each side's cut as a fraction of the picture. The
 * functions keep no state between calls, so the caller holds the selection, the press point and
 * the handle.
 */
#include "core/crop/crop_selection.h"

#include <algorithm>
#include <cmath>

#include "core/imaging/picture_fit.h"

namespace vistrel {
namespace {

double sign_of(double v) { return v < 0 ? -1.0 : 1.0; }

// The longer extent of (dx, dy) shortened to the ratio; none while either
// extent is under 1 pixel, where the ratio of a sliver means nothing.
std::optional<CropPoint> ratio_point(cv::Size picture, double ratio, CropPoint fixed, CropPoint p) {
  const double dx = p.x - fixed.x, dy = p.y - fixed.y;
  if (std::abs(dx) < 1.0 || std::abs(dy) < 1.0) return std::nullopt;
  double w = std::abs(dx), h = std::abs(dy);
  // The ratio is width over height, and only the extent that is too long is cut. With ratio 2, dx
  // 300 and dy -100, the width drops to 200 and the point lands 200 right of and 100 above the
  // fixed one.
  if (w / h > ratio) w = h * ratio;
  else h = w / ratio;
  // The shortened extents do not reach beyond p, so the clamp matters when p or the fixed point
  // lies outside the picture. Each axis is clamped by itself, which can then break the ratio.
  return CropPoint{std::clamp(fixed.x + sign_of(dx) * w, 0.0, static_cast<double>(picture.width)),
                   std::clamp(fixed.y + sign_of(dy) * h, 0.0, static_cast<double>(picture.height))};
}

}  // namespace

ImageBox fit_image_box(cv::Size canvas, cv::Size picture) {
  const PicturePlacement placement = fit_picture(canvas, picture);
  return {placement.offset.x, placement.offset.y, placement.size.width, placement.size.height};
}

ImageBox crop_preview_box(cv::Size canvas, cv::Size picture) {
  // The margin is taken off both sides. The floor of 1 keeps the size positive on a canvas smaller
  // than its margins.
  const cv::Size inside(std::max(1, canvas.width - 2 * CROP_CANVAS_MARGIN),
                        std::max(1, canvas.height - 2 * CROP_CANVAS_MARGIN));
  ImageBox box = fit_image_box(inside, picture);
  box.x += CROP_CANVAS_MARGIN;
  box.y += CROP_CANVAS_MARGIN;
  return box;
}

CropRect image_to_canvas_rect(const ImageBox& box, cv::Size picture, const CropRect& rect) {
  // The picture must have non-zero sides. The result is not clamped, so a selection reaching
  // beyond the picture also reaches beyond the box.
  const double sx = static_cast<double>(box.width) / picture.width;
  const double sy = static_cast<double>(box.height) / picture.height;
  return {box.x + rect.x1 * sx, box.y + rect.y1 * sy, box.x + rect.x2 * sx, box.y + rect.y2 * sy};
}

CropPoint canvas_to_image_point(const ImageBox& box, cv::Size picture, CropPoint canvas) {
  // A point outside the box snaps to its nearest edge, so a drag that leaves the picture still
  // selects up to the border. With box x 10, box width 200 and picture width 400, canvas x 60
  // becomes 100 and canvas x 5 becomes 0.
  const double x = std::clamp(canvas.x, static_cast<double>(box.x), static_cast<double>(box.x + box.width));
  const double y = std::clamp(canvas.y, static_cast<double>(box.y), static_cast<double>(box.y + box.height));
  return {(x - box.x) * picture.width / box.width, (y - box.y) * picture.height / box.height};
}

bool is_point_inside_image(const ImageBox& box, CropPoint canvas) {
  return box.x <= canvas.x && canvas.x <= box.x + box.width && box.y <= canvas.y && canvas.y <= box.y + box.height;
}

std::optional<CropInfo> selection_to_crop_info(cv::Size picture, const CropRect& s) {
  if (s.width() < MIN_SELECTION_SIZE || s.height() < MIN_SELECTION_SIZE) return std::nullopt;
  const double w = picture.width, h = picture.height;
  // The order is top, bottom, left, right. On a 1920 x 1080 picture, a full-width selection from y
  // 135 to 945 gives 0.125, 0.125, 0 and 0.
  return CropInfo{s.y1 / h, (h - s.y2) / h, s.x1 / w, (w - s.x2) / w};
}

std::optional<CropRect> crop_info_to_selection(cv::Size picture, const CropInfo& crop) {
  if (picture.width < 1 || picture.height < 1) return std::nullopt;
  // Exactly the pixels a run keeps of a frame of this size, so that the
  // selection shown again is the one the files have.
  const cv::Rect kept = crop_region_by_ratio(picture, crop, CropRounding::as_drawn);
  return CropRect{static_cast<double>(kept.x), static_cast<double>(kept.y), static_cast<double>(kept.x + kept.width),
                  static_cast<double>(kept.y + kept.height)};
}

CropRect full_image_selection(cv::Size picture) {
  return {0.0, 0.0, static_cast<double>(picture.width), static_cast<double>(picture.height)};
}

// Sorts the corners before clamping, so a drag up or to the left also gives x1 <= x2 and y1 <= y2.
// A rectangle wholly outside the picture collapses onto its edge with zero extent.
CropRect normalize_selection(cv::Size picture, double x1, double y1, double x2, double y2) {
  const double w = picture.width, h = picture.height;
  return {std::clamp(std::min(x1, x2), 0.0, w), std::clamp(std::min(y1, y2), 0.0, h),
          std::clamp(std::max(x1, x2), 0.0, w), std::clamp(std::max(y1, y2), 0.0, h)};
}

CropRect clamp_selection(cv::Size picture, const CropRect& rect, double minimum) {
  CropRect r = normalize_selection(picture, rect.x1, rect.y1, rect.x2, rect.y2);
  // Grows a short side around its centre, then shifts it back when it hits a border. With minimum
  // 10 and limit 100, the span 98 to 100 first becomes 94 to 100, and the last line makes it 90 to
  // 100. If the picture itself is shorter than the minimum, the span becomes the whole side.
  auto widen = [minimum](double& low, double& high, double limit) {
    if (high - low >= minimum) return;
    const double centre = (low + high) / 2.0;
    low = std::max(0.0, centre - minimum / 2.0);
    high = std::min(limit, low + minimum);
    low = std::max(0.0, high - minimum);
  };
  widen(r.x1, r.x2, picture.width);
  widen(r.y1, r.y2, picture.height);
  return r;
}

std::string crop_ratio_label(const CropRatioChoice& choice, const Translator& translator) {
  // A choice without a key shows its label as it stands, in every language.
  if (choice.label_key.empty()) return std::string(choice.label);
  return translator.tr(choice.label_key, choice.label);
}

CropRect fit_ratio_inside_selection(cv::Size picture, const CropRect& s, std::optional<double> ratio) {
  if (!ratio) return s;
  // A floor of 1 pixel keeps an empty selection from dividing by zero.
  const double w = std::max(1.0, s.width()), h = std::max(1.0, s.height());
  const double cx = (s.x1 + s.x2) / 2.0, cy = (s.y1 + s.y2) / 2.0;
  double fitted_w = w, fitted_h = h;
  // Shrinks one side around the centre and never enlarges: 400 x 300 at ratio 1 becomes 300 x 300.
  // The clamp that follows may widen a side to the minimum size, which then wins over the ratio.
  if (w / h > *ratio) fitted_w = h * *ratio;
  else fitted_h = w / *ratio;
  return clamp_selection(picture,
                         {cx - fitted_w / 2.0, cy - fitted_h / 2.0, cx + fitted_w / 2.0, cy + fitted_h / 2.0});
}

CropPoint apply_ratio_to_drag(cv::Size picture, std::optional<double> ratio, CropPoint start, CropPoint current) {
  if (!ratio) return current;
  // Until the drag is at least 1 pixel in both directions there is no ratio point, so the free
  // point is used.
  return ratio_point(picture, *ratio, start, current).value_or(current);
}

bool handle_moves_left(CropHandle h) { return h == CropHandle::nw || h == CropHandle::sw || h == CropHandle::w; }
bool handle_moves_right(CropHandle h) { return h == CropHandle::ne || h == CropHandle::se || h == CropHandle::e; }
bool handle_moves_top(CropHandle h) { return h == CropHandle::nw || h == CropHandle::ne || h == CropHandle::n; }
bool handle_moves_bottom(CropHandle h) { return h == CropHandle::sw || h == CropHandle::se || h == CropHandle::s; }
bool is_corner_handle(CropHandle h) {
  return h == CropHandle::nw || h == CropHandle::ne || h == CropHandle::sw || h == CropHandle::se;
}

std::array<CropPoint, 8> get_handle_positions(const CropRect& r) {
  const double cx = (r.x1 + r.x2) / 2.0, cy = (r.y1 + r.y2) / 2.0;
  // Clockwise from the top-left corner. The hit test uses the same index in CROP_HANDLES, so both
  // orders must match.
  return {{{r.x1, r.y1}, {cx, r.y1}, {r.x2, r.y1}, {r.x2, cy}, {r.x2, r.y2}, {cx, r.y2}, {r.x1, r.y2}, {r.x1, cy}}};
}

CropRect build_selection_from_handle(cv::Size picture, std::optional<double> ratio,
                                     const std::optional<CropRect>& at_press, CropHandle handle, CropPoint p) {
  if (!at_press) return full_image_selection(picture);
  const CropRect& s = *at_press;
  // Starts from the selection at the press, not from the last drag step, so clamping in one step
  // does not carry over into the next.
  CropRect r = s;
  if (handle_moves_left(handle)) r.x1 = p.x;
  if (handle_moves_right(handle)) r.x2 = p.x;
  if (handle_moves_top(handle)) r.y1 = p.y;
  if (handle_moves_bottom(handle)) r.y2 = p.y;
  if (ratio && is_corner_handle(handle)) {
    // The corner opposite the handle stays put: dragging nw fixes (x2, y2). Edge handles move a
    // single side and ignore the ratio.
    const CropPoint fixed{handle_moves_left(handle) ? s.x2 : s.x1, handle_moves_top(handle) ? s.y2 : s.y1};
    if (const auto q = ratio_point(picture, *ratio, fixed, p)) {
      (handle_moves_left(handle) ? r.x1 : r.x2) = q->x;
      (handle_moves_top(handle) ? r.y1 : r.y2) = q->y;
    }
  }
  // Also sorts the sides again when the handle was dragged past the opposite one, and restores the
  // minimum size.
  return clamp_selection(picture, r);
}

CropRect move_selection_by_delta(cv::Size picture, const std::optional<CropRect>& at_press, CropPoint press,
                                 CropPoint p) {
  if (!at_press) return full_image_selection(picture);
  const double w = at_press->width(), h = at_press->height();
  // Moving keeps the size and stops at the borders. In a picture 1000 wide, a selection 300 wide
  // at x 600 moved by 200 stops at 700. The selection must fit inside the picture, because
  // otherwise the outer min gives a negative corner.
  const double x1 = std::min(std::max(0.0, at_press->x1 + p.x - press.x), picture.width - w);
  const double y1 = std::min(std::max(0.0, at_press->y1 + p.y - press.y), picture.height - h);
  return {x1, y1, x1 + w, y1 + h};
}

CropHit hit_test_crop_control(const std::optional<CropRect>& canvas_selection, CropPoint e) {
  if (!canvas_selection) return {};
  const auto points = get_handle_positions(*canvas_selection);
  // Handles are tested before the inside, since their hit areas overlap it and would otherwise
  // start a move. Where handles of a small selection overlap each other, the first in order wins,
  // beginning with the top-left one.
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (std::abs(e.x - points[i].x) <= HANDLE_HIT_TOLERANCE && std::abs(e.y - points[i].y) <= HANDLE_HIT_TOLERANCE)
      return {CropDragMode::resize, CROP_HANDLES[i]};
  }
  const CropRect& r = *canvas_selection;
  if (r.x1 <= e.x && e.x <= r.x2 && r.y1 <= e.y && e.y <= r.y2) return {CropDragMode::move, std::nullopt};
  return {};
}

cv::Size crop_selection_kept_size(cv::Size picture, const CropRect& s) {
  // The size the files get, by the same rule a run applies to the crop this
  // selection stores; a selection too small to store is only rounded.
  if (const auto crop = selection_to_crop_info(picture, s)) return crop_region_by_ratio(picture, *crop, CropRounding::as_drawn).size();
  // Rounds the width and height themselves, with halves going to even under the default rounding
  // mode.
  return {static_cast<int>(std::nearbyint(s.width())), static_cast<int>(std::nearbyint(s.height()))};
}

std::string crop_selection_size_text(cv::Size picture, const CropRect& s, const Translator& translator) {
  // Shows the kept size rather than the raw extents, so the label agrees with the pixels a run
  // keeps.
  const cv::Size kept = crop_selection_kept_size(picture, s);
  return translator.tr("label.crop_selection_size", "選択: {width} x {height}px / 元画像: {source_width} x {source_height}px",
                       {{"width", static_cast<long long>(kept.width)},
                        {"height", static_cast<long long>(kept.height)},
                        {"source_width", static_cast<long long>(picture.width)},
                        {"source_height", static_cast<long long>(picture.height)}});
}

}  // namespace vistrel
