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
  answer.controls = crop_source_controls(request.item.kind, answer.frame_count, request.source, request.number);
  try {
    answer.picture = _load_manual_crop_preview_image(request.item, answer.controls.source, answer.controls.number,
                                                     translator);
    answer.display = compose_crop_preview(answer.picture, request.canvas);
    answer.display_canvas = request.canvas;
  } catch (const std::exception& error) {
    answer.picture.release();
    answer.error = error.what();
  }
  return answer;
}

}  // namespace

cv::Mat compose_crop_preview(const cv::Mat& picture, cv::Size canvas) {
  const ImageBox box = fit_image_box(canvas, picture.size());
  return compose_over_checkerboard(picture, {box.width, box.height}, CHECKERBOARD_SQUARE);
}

void CropPreviewLoader::request(CropPreviewRequest request) {
  const std::uint64_t id = ++last_id_;
  pending_ = id;
  QPointer<CropPreviewLoader> self(this);
  const Translator translator = translator_;
  QThreadPool::globalInstance()->start([self, id, translator, request = std::move(request)] {
    CropPreviewAnswer answer = load(request, translator);
    // The application object outlives every dialog; the guard is read on the UI thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, id, answer = std::move(answer)]() mutable {
          if (self) self->deliver(id, std::move(answer));
        },
        Qt::QueuedConnection);
  });
}

void CropPreviewLoader::deliver(std::uint64_t id, CropPreviewAnswer answer) {
  if (id != pending_) return;  // a later request is under way
  pending_ = 0;
  if (on_loaded) on_loaded(std::move(answer));
}

}  // namespace vistrel::gui
