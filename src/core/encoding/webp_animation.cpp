/*
 * Supplies the WebP side of the size-fitting search: the message texts, the qualities to try and
 * one encoding attempt at a given quality. choose_steps must run before encode, because it also
 * picks the method that encode passes to the writer. In an attempt, frames are prepared on the
 * pool, added to a fresh writer in order, and written to the path by finish after the last one.
 */
#include "core/encoding/webp_animation.h"

#include <optional>

#include "core/dispatch/reporter.h"
#include "core/imaging/webp_writer.h"
#include "core/platform/ordered_work.h"

namespace vistrel {
namespace {

// Built once on first use and shared from then on. The values are matched by position, so their
// order must follow AnimationFormat, and the empty {} holds the place of one entry.
const AnimationFormat& webp_format() {
  static const AnimationFormat format{
      webp_estimate_profile(),
      "quality",
      {"log.webp_generation_stopped", "停止要求を検知しました。WebP生成を中止します。"},
      {"log.webp_compression_stopped", "停止要求を検知しました。WebP圧縮処理を中断します。"},
      {"log.webp_compression_quality", "WebP圧縮: フレーム数 {count} / 解像度 {scale}% / 品質 {quality}"},
      {},
      {"log.webp_save_failed", "警告: WebP保存に失敗 (品質 {quality}) - {error}"},
      {"log.webp_verify_failed_retry", "警告: WebPファイルの検証に失敗しました。別の設定で再試行します。"},
      {"log.webp_compression_success", "WebP圧縮成功: {size:.2f}MB（スケール {scale}% / 品質 {quality}）"},
      {"log.webp_exceeded_site_limit",
       "警告: WebPファイルをサイト制限内に収めることができませんでした。最後の出力を保持します。"},
  };
  return format;
}

// Keeps references to the pool and the stop flag reached through the job, so both must outlive the
// encoder.
class WebPEncoder final : public AnimationEncoder {
 public:
  explicit WebPEncoder(const AnimationFitJob& job) : pool_(job.pool), stop_(job.stop) {}

  const AnimationFormat& format() const override { return webp_format(); }

  std::vector<int> choose_steps(Reporter& reporter, const AnimationSettings& settings) override {
    // Set ahead of the returns below, so a manual quality still gets the method of its mode: 4 for
    // site optimisation, otherwise 3.
    method_ = settings.limits.site_optimize_mode ? WEBP_SITE_METHOD : WEBP_DEFAULT_METHOD;
    if (const auto quality = settings.step_override) {
      reporter.log_message("log.webp_quality_manual", "WebP品質指定: 品質 {quality} でエンコードします。",
                           {{"quality", *quality}});
      return {*quality};
    }
    if (settings.limits.site_optimize_mode) {
      reporter.log_message("log.webp_quality_site_auto", "WebP品質: サイト最適化モード（85→70→55→40）で圧縮します。");
      return {std::begin(WEBP_SITE_QUALITY_STEPS), std::end(WEBP_SITE_QUALITY_STEPS)};
    }
    return {std::begin(WEBP_DEFAULT_QUALITY_STEPS), std::end(WEBP_DEFAULT_QUALITY_STEPS)};
  }

  // The encoder compresses each frame against the previous canvas, so it
  // takes frames one by one here; the workers decode and scale the next ones
  // meanwhile. Its running size is not visible before the file is
  // assembled, so a save is never abandoned early.
  EncodeOutcome encode(const AttemptFrames& frames, int quality, const std::vector<int>& delays_ms,
                       const std::filesystem::path& path, std::optional<std::int64_t>) override {
    EncodeOutcome outcome;
    try {
      WebPAnimationWriter writer(frames.canvas_size(), {quality, method_});
      run_ordered(
          pool_, frames.count(), ordered_work_window(pool_),
          [&](std::size_t position) { return frames.frame(position); },
          [&](std::size_t position, cv::Mat frame) {
            // Stop at the next frame rather than after the whole file.
            if (stop_.load(std::memory_order_relaxed)) {
              // Returning false only ends the run; the status is what makes the check after it
              // skip finish.
              outcome.status = EncodeStatus::stopped;
              return false;
            }
            // delays_ms needs an entry for each frame position; at() throws on a shorter list
            // instead of reading past its end.
            writer.add(frame, delays_ms.at(position));
            return true;
          });
      // Nothing above sets the written status, so this relies on it being the initial value of an
      // EncodeOutcome.
      if (outcome.status == EncodeStatus::written) writer.finish(path);
    } catch (const WebPWriteError& e) {
      // Only writer errors become a save_failed result; others, such as those from decoding a
      // frame, pass through to the caller.
      return {EncodeStatus::save_failed, e.what()};
    }
    return outcome;
  }

 private:
  ThreadPool& pool_;
  const std::atomic<bool>& stop_;
  int method_ = WEBP_DEFAULT_METHOD;
};

}  // namespace

FitResult _generate_webp_animation(const AnimationFitJob& job) {
  WebPEncoder encoder(job);
  return fit_animation(job, encoder);
}

}  // namespace vistrel
