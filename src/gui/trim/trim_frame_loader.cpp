/*
 * Runs a worker thread that opens inputs and reads frames, and returns its answers to the UI
 * thread as queued calls. Requests wait in two single slots under one mutex, a waiting open going
 * ahead of a waiting frame. The delivery methods compare request ids to drop answers for an
 * earlier input and to tell when nothing is awaited. Those ids have no lock, so open() and
 * request() belong on the thread that receives the answers.
 */
#include "gui/trim/trim_frame_loader.h"

#include <QCoreApplication>
#include <QPointer>
#include <condition_variable>
#include <mutex>

#include "core/imaging/picture_fit.h"

namespace vistrel::gui {
namespace {

constexpr int CHECKERBOARD_SQUARE = 16;

struct OpenJob {
  std::uint64_t id = 0;
  ManualCropItem item;
};

struct FrameJob {
  std::uint64_t id = 0;
  std::uint64_t open_id = 0;
  TrimStep step = TrimStep::at;
  double place = 0;
  cv::Size canvas;
};

}  // namespace

struct TrimFrameLoader::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::optional<OpenJob> open_job;
  std::optional<FrameJob> frame_job;
};

namespace {

// Hands `deliver` to the UI thread; it runs there unless the loader is gone.
template <typename Deliver>
void post(const QPointer<TrimFrameLoader>& loader, Deliver deliver) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [loader, deliver = std::move(deliver)]() mutable {
        if (loader) deliver(*loader);
      },
      Qt::QueuedConnection);
}

// Runs on the worker, fitting and compositing included, so the UI thread receives a picture
// already sized for the canvas. A std::exception becomes text here, since one leaving the thread
// function would end the program.
TrimShown read_frame(TrimPreviewReader& reader, const FrameJob& job) {
  TrimShown shown;
  shown.open_id = job.open_id;
  shown.step = job.step;
  try {
    switch (job.step) {
      case TrimStep::at: shown.frame = reader.frame_at(job.place); break;
      case TrimStep::next: shown.frame = reader.next_frame(); break;
      case TrimStep::before: shown.frame = reader.frame_before(job.place); break;
    }
    if (shown.frame) {
      const PicturePlacement placement = fit_picture(job.canvas, shown.frame->picture.size());
      shown.display = compose_over_checkerboard(shown.frame->picture, placement.size, CHECKERBOARD_SQUARE);
      shown.display_canvas = job.canvas;
    }
  } catch (const std::exception& error) {
    // The frame may already be set when fitting or compositing throws.
    shown.frame.reset();
    shown.error = error.what();
  }
  return shown;
}

}  // namespace

TrimFrameLoader::TrimFrameLoader(Translator translator, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
  worker_ = std::thread([shared = shared_, translator, loader = QPointer<TrimFrameLoader>(this)] {
    std::unique_ptr<TrimPreviewReader> reader;
    std::uint64_t reader_open_id = 0;
    while (true) {
      std::optional<OpenJob> open_job;
      std::optional<FrameJob> frame_job;
      {
        std::unique_lock lock(shared->mutex);
        // The condition is tested under the lock before sleeping, so a job posted while the worker
        // was busy is not missed.
        shared->wake.wait(lock, [&] { return shared->stop || shared->open_job || shared->frame_job; });
        if (shared->stop) return;
        // One job per pass: with both slots full, the frame stays for the next pass, after the
        // reader has been replaced.
        if (shared->open_job) open_job.swap(shared->open_job);
        else frame_job.swap(shared->frame_job);
      }
      if (open_job) {
        TrimOpened opened;
        opened.open_id = open_job->id;
        // Dropped before the new one is built, so a failed open leaves no reader and later frame
        // requests get an empty answer.
        reader.reset();
        reader_open_id = open_job->id;
        try {
          reader = std::make_unique<TrimPreviewReader>(open_job->item, translator);
          opened.axis = reader->axis();
        } catch (const std::exception& error) {
          opened.error = error.what();
        }
        post(loader, [opened = std::move(opened)](TrimFrameLoader& l) mutable { l.deliver_opened(std::move(opened)); });
        continue;
      }
      TrimShown shown;
      shown.open_id = frame_job->open_id;
      shown.step = frame_job->step;
      // A request for an input no longer open, or one that would not open, has no frame.
      if (reader && frame_job->open_id == reader_open_id) shown = read_frame(*reader, *frame_job);
      post(loader, [id = frame_job->id, shown = std::move(shown)](TrimFrameLoader& l) mutable {
        l.deliver_frame(id, std::move(shown));
      });
    }
  });
}

TrimFrameLoader::~TrimFrameLoader() {
  {
    // Set under the mutex, stop cannot fall between the worker's test and its sleep, where the
    // wake-up would be lost.
    const std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->wake.notify_one();
  worker_.join();
}

std::uint64_t TrimFrameLoader::open(ManualCropItem item) {
  const std::uint64_t id = ++last_id_;
  awaited_ = id;
  last_open_id_ = id;
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->open_job = OpenJob{id, std::move(item)};
    // A waiting frame belongs to the input being replaced.
    shared_->frame_job.reset();
  }
  shared_->wake.notify_one();
  return id;
}

void TrimFrameLoader::request(TrimStep step, double place, cv::Size canvas) {
  const std::uint64_t id = ++last_id_;
  awaited_ = id;
  {
    const std::lock_guard lock(shared_->mutex);
    // A frame belongs to the open before it, which the worker takes first.
    shared_->frame_job = FrameJob{id, last_open_id_, step, place, canvas};
  }
  shared_->wake.notify_one();
}

void TrimFrameLoader::deliver_opened(TrimOpened opened) {
  if (opened.open_id != last_open_id_) return;  // another input was opened since
  // Open 1 followed by request 2 leaves awaited_ at 2, so this answer does not end the wait.
  // Clearing comes before the callback, which may itself make a request.
  if (awaited_ == opened.open_id) awaited_ = 0;
  if (on_opened) on_opened(std::move(opened));
}

void TrimFrameLoader::deliver_frame(std::uint64_t id, TrimShown shown) {
  if (shown.open_id != last_open_id_) return;
  // With requests 2 and 3 made, frame 2 arrives as not latest and leaves awaited_ at 3; frame 3
  // clears it.
  shown.latest = id == last_id_;
  if (awaited_ == id) awaited_ = 0;
  if (on_frame) on_frame(std::move(shown));
}

}  // namespace vistrel::gui
