/*
 * Work is split between a pool thread and the UI thread. load and compose_crop_preview run on the
 * pool with what the jobs captured, and their results come back through the application object's
 * event queue. Ids are given and compared on the UI thread, so the counters need no lock. A
 * superseded job still runs to its end; just its result is dropped.
 */
#include "gui/crop/crop_preview_loader.h"

#include <QCoreApplication>
#include <QThreadPool>

#include "core/crop/crop_preview_frame.h"
#include "core/crop/crop_selection.h"
#include "core/imaging/picture_fit.h"

namespace vistrel::gui {
namespace {

constexpr int CHECKERBOARD_SQUARE = 16;

CropPreviewAnswer load(const CropPreviewRequest& request, const Translator& translator) {
  CropPreviewAnswer answer;
  answer.item_key = request.item.key;
  answer.frame_count = request.frame_count ? *request.frame_count : _get_manual_crop_preview_frame_count(request.item);
  // The source and number are corrected before the read, so the picture and the controls in the
  // answer agree.
  answer.controls = crop_source_controls(request.item.kind, answer.frame_count, request.source, request.number);
  try {
    answer.picture = _load_manual_crop_preview_image(request.item, answer.controls.source, answer.controls.number,
                                                     translator);
    answer.display = compose_crop_preview(answer.picture, request.canvas);
    answer.display_canvas = request.canvas;
  } catch (const std::exception& error) {
    // Composing can throw after the picture was read; releasing it keeps a picture out of an
    // answer with an error.
    answer.picture.release();
    answer.error = error.what();
  }
  return answer;
}

// Runs `work` on the shared pool and hands its result to `deliver` on the UI
// thread, unless the loader is gone by then (a dialog closed meanwhile). The
// application object outlives every dialog; the guard is read on the UI thread.
template <typename Work, typename Deliver>
void run_off_ui_thread(CropPreviewLoader* loader, Work work, Deliver deliver) {
  QThreadPool::globalInstance()->start(
      [self = QPointer<CropPreviewLoader>(loader), work = std::move(work), deliver = std::move(deliver)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, deliver = std::move(deliver), result = std::move(result)]() mutable {
              if (self) deliver(*self, std::move(result));
            },
            Qt::QueuedConnection);
      });
}

}  // namespace

cv::Mat compose_crop_preview(const cv::Mat& picture, cv::Size canvas) {
  const ImageBox box = crop_preview_box(canvas, picture.size());
  return compose_over_checkerboard(picture, {box.width, box.height}, CHECKERBOARD_SQUARE);
}

// Ids start at 1, leaving 0 for none. With requests 1 and 2 under way pending_ is 2, so answer 1
// is dropped and busy() stays true until answer 2.
void CropPreviewLoader::request(CropPreviewRequest request) {
  const std::uint64_t id = ++last_id_;
  pending_ = id;
  run_off_ui_thread(
      this, [translator = translator_, request = std::move(request)] { return load(request, translator); },
      [id](CropPreviewLoader& loader, CropPreviewAnswer answer) {
        if (id != loader.pending_) return;  // a later request is under way
        // Cleared before the callback, so busy() is already false there and a request made from
        // the callback keeps its own id.
        loader.pending_ = 0;
        if (loader.on_loaded) loader.on_loaded(std::move(answer));
      });
}

// Counted apart from the reads, so a refit neither makes busy() true nor cancels a read. Copies of
// a cv::Mat share their pixels, which the captures keep alive until delivery.
void CropPreviewLoader::refit(cv::Mat picture, cv::Size canvas) {
  const std::uint64_t id = ++last_refit_id_;
  run_off_ui_thread(
      this, [picture, canvas] { return compose_crop_preview(picture, canvas); },
      [id, picture, canvas](CropPreviewLoader& loader, cv::Mat display) {
        if (id != loader.last_refit_id_) return;  // a later fit is under way
        if (loader.on_refitted) loader.on_refitted(std::move(display), canvas, picture);
      });
}

}  // namespace vistrel::gui
