#include "core/encoding/gif_animation.h"

#include <optional>

#include "core/dispatch/reporter.h"
#include "core/imaging/gif_quantizer.h"
#include "core/imaging/gif_writer.h"
#include "core/platform/ordered_work.h"

namespace vistrel {

const AnimationFormat& gif_format() {
  static const AnimationFormat format{
      gif_estimate_profile(),
      "colors",
      {"log.gif_generation_stopped", "停止要求を検知しました。GIF生成を中止します。"},
      {"log.gif_compression_stopped", "停止要求を検知しました。GIF圧縮処理を中断します。"},
      {"log.gif_compression_colors", "GIF圧縮: フレーム数 {count} / 解像度 {scale}% / 色数 {colors}"},
      {"log.gif_quantize_failed", "警告: GIF量子化に失敗 (色数 {colors}) - {error}"},
      {"log.gif_save_failed", "警告: GIF保存に失敗 (色数 {colors}) - {error}"},
      {"log.gif_verify_failed_retry", "警告: GIFファイルの検証に失敗しました。別の設定で再試行します。"},
      {"log.gif_compression_success", "GIF圧縮成功: {size:.2f}MB（スケール {scale}% / 色数 {colors}）"},
      {"log.gif_exceeded_site_limit",
       "警告: GIFファイルをサイト制限内に収めることができませんでした。最後の出力を保持します。"},
  };
  return format;
}

namespace {

class GifEncoder final : public AnimationEncoder {
 public:
  explicit GifEncoder(const AnimationFitJob& job)
      : pool_(job.pool), stop_(job.stop), alpha_threshold_(job.settings.gif_alpha_threshold) {}

  const AnimationFormat& format() const override { return gif_format(); }

  std::vector<int> choose_steps(Reporter& reporter, const AnimationSettings& settings) override {
    if (const auto colors = settings.step_override) {
      reporter.log_message("log.gif_colors_manual", "GIF色数指定: {colors}色で圧縮を試行します。",
                           {{"colors", *colors}});
      return {*colors};
    }
    if (settings.limits.site_optimize_mode) {
      reporter.log_message("log.gif_colors_site_auto", "GIF色数: サイト最適化モード(256→192→128色)で圧縮します。");
      return {std::begin(GIF_SITE_COLOR_STEPS), std::end(GIF_SITE_COLOR_STEPS)};
    }
    return {std::begin(GIF_DEFAULT_COLOR_STEPS), std::end(GIF_DEFAULT_COLOR_STEPS)};
  }

  // Decoding, scaling and quantising run on the workers; the frames reach
  // the file in order on this thread.
  EncodeOutcome encode(const AttemptFrames& frames, int colors, int duration_ms, const std::filesystem::path& path,
                       std::optional<std::int64_t> abandon_above_bytes) override {
    EncodeOutcome outcome;
    try {
      GifAnimationWriter writer(path, frames.canvas_size());
      const int delay = gif_delay_centiseconds(duration_ms);
      run_ordered(
          pool_, frames.count(), ordered_work_window(pool_),
          [&](std::size_t position) {
            PaletteFrame frame = _quantize_gif_frame(frames.frame(position), colors, alpha_threshold_);
            optimize_gif_palette(frame);
            return frame;
          },
          [&](std::size_t, PaletteFrame frame) {
            // A save of a long 1080p input takes many seconds; a stop ends it
            // at the next frame rather than after the whole file.
            if (stop_.load(std::memory_order_relaxed)) {
              outcome.status = EncodeStatus::stopped;
              return false;
            }
            writer.add(frame, delay);
            if (abandon_above_bytes && writer.bytes_written() > static_cast<std::uint64_t>(*abandon_above_bytes)) {
              outcome.status = EncodeStatus::abandoned_oversized;
              return false;
            }
            return true;
          });
      if (outcome.status == EncodeStatus::written) writer.finish();
    } catch (const QuantizeError& e) {
      return {EncodeStatus::prepare_failed, e.what()};
    } catch (const GifWriteError& e) {
      return {EncodeStatus::save_failed, e.what()};
    }
    return outcome;
  }

 private:
  ThreadPool& pool_;
  const std::atomic<bool>& stop_;
  int alpha_threshold_;
};

}  // namespace

FitResult _generate_gif_animation(const AnimationFitJob& job) {
  GifEncoder encoder(job);
  return fit_animation(job, encoder);
}

}  // namespace vistrel
