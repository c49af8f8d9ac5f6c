// Reads the trim dialog's frames on a thread of its own: a seek far into a
// long video decodes from the keyframe before it, which takes longer than a
// window may stand still. One reader stays open for the input shown, so that
// stepping and playing read on from the last frame instead of seeking. A
// request waiting to start is replaced by a newer one (a handle dragged
// across the timeline asks for many frames; only the latest matters), and
// each answer reaches the dialog on the UI thread, marked when a newer
// request is already under way.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <opencv2/core.hpp>

#include "core/crop/manual_crop_assignments.h"
#include "core/text/tr.h"
#include "core/trim/trim_preview.h"

namespace vistrel::gui {

// Which frame a request asks for, relative to a place on the input's axis.
enum class TrimStep {
  at,      // the first frame at or after the place
  next,    // the frame after the one read last (the place is not used)
  before,  // the last frame before the place
};

struct TrimOpened {
  std::uint64_t open_id = 0;
  std::optional<TrimAxis> axis;  // nothing when the input cannot be read
  std::string error;             // the text for the user then
};

struct TrimShown {
  std::uint64_t open_id = 0;  // the open the frame belongs to
  bool latest = true;         // no newer request was made meanwhile
  TrimStep step = TrimStep::at;
  std::optional<TrimFrame> frame;  // nothing after the last frame, or when it failed
  std::string error;
  cv::Mat display;  // the frame fitted to the request's canvas, over the checkerboard
  cv::Size display_canvas;
};

class TrimFrameLoader : public QObject {
 public:
  explicit TrimFrameLoader(Translator translator, QObject* parent = nullptr);
  // Waits for the frame being read, if any: at most one seek.
  ~TrimFrameLoader() override;

  // Opens the input, dropping a request not yet started; answers `on_opened`.
  std::uint64_t open(ManualCropItem item);
  // Asks for a frame of the input opened last; answers `on_frame`.
  void request(TrimStep step, double place, cv::Size canvas);
  // An open or a frame is awaited.
  bool busy() const { return awaited_ != 0; }

  std::function<void(TrimOpened)> on_opened;
  std::function<void(TrimShown)> on_frame;

 private:
  struct Shared;
  void deliver_opened(TrimOpened opened);
  void deliver_frame(std::uint64_t id, TrimShown shown);

  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  std::uint64_t last_id_ = 0;
  std::uint64_t last_open_id_ = 0;
  std::uint64_t awaited_ = 0;  // the id of the latest request while it is unanswered
};

}  // namespace vistrel::gui
