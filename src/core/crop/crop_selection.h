// The geometry of the crop selection: the rectangle the user draws on a
// preview picture, how it maps to the canvas the picture is drawn on and to a
// crop info, how it is kept inside the picture and at least 2 pixels wide and
// high, how an aspect ratio shapes it, its eight handles and what a point on
// the canvas hits. Pure functions; the editing steps are in
// crop_selection_editor.h.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <opencv2/core.hpp>

#include "core/records/crop_info.h"
#include "core/text/tr.h"

namespace vistrel {

// Smallest selection, in picture pixels, in each direction.
inline constexpr double MIN_SELECTION_SIZE = 2.0;
// A new selection begins once the pointer has moved this far (picture pixels).
inline constexpr double NEW_SELECTION_THRESHOLD = 2.0;
// Handles are hit within this many canvas pixels in each direction.
inline constexpr double HANDLE_HIT_TOLERANCE = 12.0;
inline constexpr double HANDLE_RADIUS = 5.0;

struct CropPoint {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const CropPoint&) const = default;
};

// (x1, y1) top left, (x2, y2) the right and bottom edges: (0, 0, W, H) is the
// whole picture. Real numbers: sub-pixel edges are normal.
struct CropRect {
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
  double width() const { return x2 - x1; }
  double height() const { return y2 - y1; }
  bool operator==(const CropRect&) const = default;
};

// Where the picture is drawn on the canvas, in canvas pixels.
struct ImageBox {
  int x = 0, y = 0, width = 1, height = 1;
  bool operator==(const ImageBox&) const = default;
};

// The picture fitted into the canvas, never enlarged, centred.
ImageBox fit_image_box(cv::Size canvas, cv::Size picture);
// Room the crop canvas keeps around the picture, so that handles on its
// border are drawn whole (radius and outline) and can be grabbed from outside.
inline constexpr int CROP_CANVAS_MARGIN = 8;
// Where the crop dialog draws the picture: fitted as above into the canvas
// less that margin on every side.
ImageBox crop_preview_box(cv::Size canvas, cv::Size picture);

// Picture to canvas: x' = offset + x * dw / W, no rounding.
CropRect image_to_canvas_rect(const ImageBox& box, cv::Size picture, const CropRect& rect);
// Canvas to picture, after clamping the point into the image box: a drag that
// leaves the picture goes on along its border.
CropPoint canvas_to_image_point(const ImageBox& box, cv::Size picture, CropPoint canvas);
// Borders included.
bool is_point_inside_image(const ImageBox& box, CropPoint canvas);

// Nothing for a selection under 2 pixels in either direction; else the exact
// fractions cut away at each edge.
std::optional<CropInfo> selection_to_crop_info(cv::Size picture, const CropRect& selection);
// The normalised crop in picture pixels: exactly the rows and columns a run
// keeps of a frame of this size (CropRounding::as_drawn), the whole picture
// when it would keep none. Nothing without a picture.
std::optional<CropRect> crop_info_to_selection(cv::Size picture, const CropInfo& crop);
CropRect full_image_selection(cv::Size picture);

// Ordered edges, each clamped into the picture.
CropRect normalize_selection(cv::Size picture, double x1, double y1, double x2, double y2);
// Normalised and at least `minimum` wide and high, widened about its centre
// and inwards at the picture's border.
CropRect clamp_selection(cv::Size picture, const CropRect& rect, double minimum = MIN_SELECTION_SIZE);

// Aspect ratios the user may hold the selection to (width / height).
struct CropRatioChoice {
  std::string_view label_key;  // empty: the label is the same in every language
  std::string_view label;      // Japanese, or the language-neutral label
  std::optional<double> ratio; // none: free
};
inline constexpr std::array<CropRatioChoice, 5> CROP_RATIO_CHOICES = {{
    {"option.crop_ratio_free", "自由", std::nullopt},
    {"", "1:1", 1.0},
    {"", "4:3", 4.0 / 3.0},
    {"", "16:9", 16.0 / 9.0},
    {"", "9:16", 0.5625},
}};
std::string crop_ratio_label(const CropRatioChoice& choice, const Translator& translator);

// The largest rectangle of `ratio` centred in the selection, clamped; the
// selection itself without a ratio.
CropRect fit_ratio_inside_selection(cv::Size picture, const CropRect& selection, std::optional<double> ratio);
// The pointer of a new drag moved so that the drawn rectangle has the ratio:
// the longer extent is shortened. Unchanged without a ratio or while either
// extent is under 1 pixel; clamped into the picture.
CropPoint apply_ratio_to_drag(cv::Size picture, std::optional<double> ratio, CropPoint start, CropPoint current);

// Handles, in the order in which they are hit-tested. The letters name the
// edges a handle moves: w x1, e x2, n y1, s y2.
enum class CropHandle { nw, n, ne, e, se, s, sw, w };
inline constexpr std::array<CropHandle, 8> CROP_HANDLES = {CropHandle::nw, CropHandle::n,  CropHandle::ne,
                                                           CropHandle::e,  CropHandle::se, CropHandle::s,
                                                           CropHandle::sw, CropHandle::w};
bool handle_moves_left(CropHandle handle);
bool handle_moves_right(CropHandle handle);
bool handle_moves_top(CropHandle handle);
bool handle_moves_bottom(CropHandle handle);
bool is_corner_handle(CropHandle handle);

// The eight handle points of a rectangle, in CROP_HANDLES order.
std::array<CropPoint, 8> get_handle_positions(const CropRect& rect);

// The selection at the press resized by a handle to the point; a corner keeps
// the ratio about the opposite corner, an edge ignores it. The whole picture
// when there was no selection.
CropRect build_selection_from_handle(cv::Size picture, std::optional<double> ratio,
                                     const std::optional<CropRect>& at_press, CropHandle handle, CropPoint point);
// The selection at the press moved by (point - press), keeping its size and
// stopping at the picture's border. The whole picture when there was none.
CropRect move_selection_by_delta(cv::Size picture, const std::optional<CropRect>& at_press, CropPoint press,
                                 CropPoint point);

enum class CropDragMode { new_selection, move, resize };
struct CropHit {
  CropDragMode mode = CropDragMode::new_selection;
  std::optional<CropHandle> handle;
  bool operator==(const CropHit&) const = default;
};
// On the selection as drawn on the canvas: the first handle within the
// tolerance, else move inside the rectangle (borders included), else new.
CropHit hit_test_crop_control(const std::optional<CropRect>& canvas_selection, CropPoint event);

// The size in pixels of the files a selection gives for frames of the
// picture's size: its exact size rounded half to even.
cv::Size crop_selection_kept_size(cv::Size picture, const CropRect& selection);
// "Selection: 608 x 1080px / Source: 1920 x 1080px", with that size.
std::string crop_selection_size_text(cv::Size picture, const CropRect& selection, const Translator& translator);

}  // namespace vistrel
