// The frames the trim dialog shows: any frame of an input found by its place
// on the input's axis (seconds of a video or animation, images of a
// sequence), the frame after it for playing and stepping, and the frame
// before it. A video is sought from the keyframe before the place, as a
// ranged run reads it, so the frame shown at a place is the one a range
// starting there keeps first. Pictures are 8-bit BGRA at full size. A reader
// is used from one thread at a time; a seek into a long video takes a while,
// so the window reads off its UI thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "core/crop/crop_preview_frame.h"
#include "core/crop/manual_crop_assignments.h"
#include "core/text/tr.h"

namespace vistrel {

// An input's axis as the dialog's timeline shows it.
struct TrimAxis {
  bool images = false;            // places count images from 0 (image n stands at n - 1)
  double length = 0;              // seconds, or the number of images
  std::optional<double> fps;      // a video's reported rate: one step of a frame
  std::vector<double> positions;  // where each frame stands, when the file tells it (not for a video)
};

class TrimFrameSource;

struct TrimFrame {
  cv::Mat picture;  // BGRA
  double position = 0;
};

class TrimPreviewReader {
 public:
  // Throws CropPreviewError with a text for the user when the input cannot be read.
  TrimPreviewReader(const ManualCropItem& item, const Translator& translator);
  ~TrimPreviewReader();
  TrimPreviewReader(const TrimPreviewReader&) = delete;
  TrimPreviewReader& operator=(const TrimPreviewReader&) = delete;

  const TrimAxis& axis() const { return axis_; }
  // The first frame at or after `position`; the last frame when none is.
  TrimFrame frame_at(double position);
  // The frame after the one read last; nothing after the last frame.
  std::optional<TrimFrame> next_frame();
  // The last frame before `position`; the first frame when none is.
  TrimFrame frame_before(double position);

 private:
  std::unique_ptr<TrimFrameSource> source_;
  TrimAxis axis_;
};

}  // namespace vistrel
