// Reads crop previews off the UI thread: seeking into the middle of a long
// 4K video takes a while, and the dialog must stay responsive meanwhile.
// Each request runs on Qt's shared thread pool; only the answer to the
// latest request reaches `on_loaded`, on the UI thread. A dialog that closes
// while a read is under way simply never hears of it.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "core/crop/crop_preview_source.h"
#include "core/crop/manual_crop_assignments.h"
#include "core/text/tr.h"

namespace vistrel::gui {

struct CropPreviewRequest {
  ManualCropItem item;
  std::optional<CropPreviewSource> source;  // the source box's choice
  long long number = 0;                     // the number box's value
  std::optional<int> frame_count;           // known already, or counted by the read
  cv::Size canvas;                          // the display is prepared for this size
};

struct CropPreviewAnswer {
  std::string item_key;
  int frame_count = 1;
  CropSourceControls controls;  // with the number corrected for the count
  cv::Mat picture;              // full-size BGRA; empty on failure
  std::string error;            // the text for the user when the read failed
  cv::Mat display;              // the picture fitted to the request's canvas, over the checkerboard
  cv::Size display_canvas;
};

class CropPreviewLoader : public QObject {
 public:
  explicit CropPreviewLoader(Translator translator, QObject* parent = nullptr)
      : QObject(parent), translator_(translator) {}

  void request(CropPreviewRequest request);
  bool busy() const { return pending_ != 0; }
  // Fits an already read picture to another canvas (after a resize); only
  // the latest fit reaches `on_refitted`.
  void refit(cv::Mat picture, cv::Size canvas);

  std::function<void(CropPreviewAnswer)> on_loaded;
  // The fitted display, the canvas it was made for and the picture it shows.
  std::function<void(cv::Mat display, cv::Size canvas, const cv::Mat& picture)> on_refitted;

 private:
  Translator translator_;
  std::uint64_t last_id_ = 0;
  std::uint64_t pending_ = 0;  // the id awaited, 0 when none
  std::uint64_t last_refit_id_ = 0;
};

// The picture fitted never enlarged and centred on `canvas`, over the crop
// dialog's 16-pixel checkerboard.
cv::Mat compose_crop_preview(const cv::Mat& picture, cv::Size canvas);

}  // namespace vistrel::gui
