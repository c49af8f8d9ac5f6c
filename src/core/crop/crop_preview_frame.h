// Reading the still the crop dialog shows: a frame of a video by index (the
// count from the container, one seek, one read), a frame of an animated GIF
// or WebP through our own readers, or one image of a sequence. Every picture
// comes back as 8-bit BGRA at full size, so transparency survives. Safe to
// call from any thread; a read may take a while (seeking into a long video),
// so the window calls it off its UI thread.
#pragma once

#include <stdexcept>

#include <opencv2/core.hpp>

#include "core/crop/crop_preview_source.h"
#include "core/crop/manual_crop_assignments.h"
#include "core/text/tr.h"

namespace vistrel {

// A preview that cannot be read; the text is meant for the user.
class CropPreviewError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Frames of a video or animation, images of a sequence; at least 1, and 1
// for a file that is missing or cannot be read.
int _get_manual_crop_preview_frame_count(const ManualCropItem& item);

// The still that `source` and `number` pick (see pick_preview_index). Throws
// CropPreviewError: the missing path, the video that does not open, the frame
// that does not read, or the reader's own text.
cv::Mat _load_manual_crop_preview_image(const ManualCropItem& item, CropPreviewSource source, long long number,
                                        const Translator& translator);

}  // namespace vistrel
