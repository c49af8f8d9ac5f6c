#include "core/encoding/gif_animation.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

#include "core/dispatch/reporter.h"
#include "core/encoding/gif_frame_cache.h"
#include "core/imaging/gif_frame_changes.h"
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
      : pool_(job.pool),
        stop_(job.stop),
        alpha_threshold_(job.settings.gif_alpha_threshold),
        changes_only_(job.settings.gif_changes_only) {
    if (!job.plain_search) cache_.emplace();
  }

  // Drawing only what changed looks at every frame once to see what it
  // must draw, and again to draw it.
  bool reads_frames_twice() const override { return changes_only_; }

  const AnimationFormat& format() const override { return gif_format(); }

  DelayUnit delay_unit() const override { return DelayUnit::centiseconds; }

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
  EncodeOutcome encode(const AttemptFrames& frames, int colors, const std::vector<int>& delays,
                       const std::filesystem::path& path, std::optional<std::int64_t> abandon_above_bytes) override {
    if (cache_ || changes_only_) return assemble(frames, colors, delays, path, abandon_above_bytes);
    EncodeOutcome outcome;
    try {
      GifAnimationWriter writer(path, frames.canvas_size());
      run_ordered(
          pool_, frames.count(), ordered_work_window(pool_),
          [&](std::size_t position) {
            PaletteFrame frame = _quantize_gif_frame(frames.frame(position), colors, alpha_threshold_);
            optimize_gif_palette(frame);
            return frame;
          },
          [&](std::size_t position, PaletteFrame frame) {
            // A save of a long 1080p input takes many seconds; a stop ends it
            // at the next frame rather than after the whole file.
            if (stop_.load(std::memory_order_relaxed)) {
              outcome.status = EncodeStatus::stopped;
              return false;
            }
            writer.add(frame, delays.at(position));
            if (abandon_above_bytes && writer.bytes_written() > static_cast<std::uint64_t>(*abandon_above_bytes)) {
              outcome.status = EncodeStatus::abandoned_oversized;
              outcome.size_bytes = static_cast<std::int64_t>(writer.bytes_written());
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

  bool measures_sizes() const override { return cache_.has_value(); }

  // Sums what the frames take in the file: those compressed for an earlier
  // step first, at no cost, then the others, compressed on the workers
  // until the sum passes the limit. A step is never judged on less than
  // exact sizes: only a sum that passes the limit rejects it. Source
  // frame 0 goes first, since its table decides which frames need their
  // own; then the frames of higher priority, and among equals those that
  // were largest at another step, so that fewer frames show that a step is
  // too large.
  EncodeOutcome measure(const AttemptFrames& frames, int colors, std::optional<std::int64_t> abandon_above_bytes,
                        const std::vector<int>& priority) override {
    if (!find_layouts(frames)) return {EncodeStatus::stopped, {}};
    const GifFrameCache::Key key = key_for(frames, colors);
    std::vector<std::size_t> missing;
    for (std::size_t position = 0; position < frames.count(); ++position)
      if (!cache_->record_bytes(key, frames.source_index(position))) missing.push_back(position);
    std::vector<std::uint64_t> predicted(frames.count(), 0);
    for (std::size_t position : missing) predicted[position] = cache_->last_record_bytes(frames.source_index(position));
    std::stable_sort(missing.begin(), missing.end(), [&](std::size_t a, std::size_t b) {
      const auto rank = [&](std::size_t position) {
        return std::tuple(frames.source_index(position) == 0, priority.at(position), predicted[position]);
      };
      return rank(a) > rank(b);
    });
    const auto total = [&] {
      const std::optional<std::uint64_t> overhead = cache_->overhead_bytes(key);
      if (!overhead) return std::optional<std::uint64_t>();
      std::uint64_t sum = *overhead;
      for (std::size_t position = 0; position < frames.count(); ++position)
        sum += cache_->record_bytes(key, frames.source_index(position)).value_or(0);
      return std::optional<std::uint64_t>(sum);
    };
    std::optional<std::uint64_t> running = total();
    const auto over = [&](std::optional<std::uint64_t> bytes) {
      return abandon_above_bytes && bytes && *bytes > static_cast<std::uint64_t>(*abandon_above_bytes);
    };
    if (over(running)) return {EncodeStatus::abandoned_oversized, {}, static_cast<std::int64_t>(*running)};

    struct Failure {
      std::size_t position;
      EncodeOutcome outcome;
    };
    std::optional<Failure> failure;
    bool stopped = false;
    // Returns true when it ended on a new failure.
    const auto run = [&](const std::vector<std::size_t>& positions, bool may_abandon) {
      bool failed = false;
      run_ordered(
          pool_, positions.size(), ordered_work_window(pool_),
          [&](std::size_t i) { return compress(frames, positions[i], colors); },
          [&](std::size_t i, Compressed compressed) {
            if (stop_.load(std::memory_order_relaxed)) {
              stopped = true;
              return false;
            }
            if (compressed.failure) {
              if (!failure || positions[i] < failure->position) failure = Failure{positions[i], *compressed.failure};
              failed = true;
              return false;
            }
            const std::size_t index = frames.source_index(positions[i]);
            cache_->store(key, index, std::move(compressed.frame));
            if (running) *running += *cache_->record_bytes(key, index);
            else running = total();
            return !(may_abandon && over(running));
          });
      return failed;
    };
    bool failed = run(missing, true);
    // A plain save reaches a failing frame only when the frames before it
    // stayed within the limit, so those decide whether it is reported.
    while (failed && !stopped) {
      std::vector<std::size_t> before;
      for (std::size_t position = 0; position < failure->position; ++position)
        if (!cache_->record_bytes(key, frames.source_index(position))) before.push_back(position);
      failed = run(before, false);
    }
    if (stopped) return {EncodeStatus::stopped, {}};
    if (failure) {
      std::optional<std::uint64_t> prefix = cache_->overhead_bytes(key);
      for (std::size_t position = 0; prefix && position < failure->position; ++position)
        *prefix += *cache_->record_bytes(key, frames.source_index(position));
      if (failure->position > 0 && over(prefix)) return {EncodeStatus::abandoned_oversized, {}};
      return failure->outcome;
    }
    EncodeOutcome outcome;
    outcome.size_bytes = static_cast<std::int64_t>(*running);
    if (over(running)) outcome.status = EncodeStatus::abandoned_oversized;
    return outcome;
  }

 private:
  struct Compressed {
    std::shared_ptr<const EncodedGifFrame> frame;
    std::optional<EncodeOutcome> failure;
  };

  // Frames drawn whole do not depend on each other: a frame's bytes are the
  // same in every attempt at its scale and colour count. A frame that
  // draws only what changed depends on the frames shown before it, so its
  // bytes belong to its attempt (known by its frame count at that scale).
  GifFrameCache::Key key_for(const AttemptFrames& frames, int colors) const {
    return {frames.scale(), colors, changes_only_ ? frames.count() : 0};
  }

  // What each frame of the attempt draws, worked out once for its steps;
  // false when a stop request ended it.
  bool find_layouts(const AttemptFrames& frames) {
    if (!changes_only_) return true;
    const std::pair attempt(frames.scale(), frames.count());
    if (layouts_ && layouts_attempt_ == attempt) return true;
    layouts_.reset();
    GifLayoutBuilder builder(frames.canvas_size(), alpha_threshold_);
    bool stopped = false;
    run_ordered(
        pool_, frames.count(), ordered_work_window(pool_), [&](std::size_t position) { return frames.frame(position); },
        [&](std::size_t, cv::Mat frame) {
          if (stop_.load(std::memory_order_relaxed)) {
            stopped = true;
            return false;
          }
          builder.add(frame);
          return true;
        });
    if (stopped) return false;
    layouts_ = std::make_shared<const std::vector<GifFrameLayout>>(builder.finish());
    layouts_attempt_ = attempt;
    return true;
  }

  Compressed compress(const AttemptFrames& frames, std::size_t position, int colors) const {
    try {
      if (changes_only_) {
        const GifFrameLayout& layout = layouts_->at(position);
        const GifFramePixels pixels = gif_frame_pixels(frames.frame(position), layout, alpha_threshold_);
        PaletteFrame frame = quantize_gif_changes(pixels.colours, pixels.holes, colors);
        auto encoded = std::make_shared<EncodedGifFrame>(compress_gif_frame(frame));
        encoded->origin = layout.rect.tl();
        encoded->disposal = layout.disposal == GifDisposal::restore_background ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        return {std::move(encoded), std::nullopt};
      }
      PaletteFrame frame = _quantize_gif_frame(frames.frame(position), colors, alpha_threshold_);
      optimize_gif_palette(frame);
      return {std::make_shared<const EncodedGifFrame>(compress_gif_frame(frame)), std::nullopt};
    } catch (const QuantizeError& e) {
      return {nullptr, EncodeOutcome{EncodeStatus::prepare_failed, e.what()}};
    } catch (const GifWriteError& e) {
      return {nullptr, EncodeOutcome{EncodeStatus::save_failed, e.what()}};
    }
  }

  // Writes the file from the frames measured before, compressing again
  // only those whose bytes the cache no longer holds (all of them in a
  // plain search).
  EncodeOutcome assemble(const AttemptFrames& frames, int colors, const std::vector<int>& delays,
                         const std::filesystem::path& path, std::optional<std::int64_t> abandon_above_bytes) {
    if (!find_layouts(frames)) return {EncodeStatus::stopped, {}};
    const GifFrameCache::Key key = key_for(frames, colors);
    EncodeOutcome outcome;
    try {
      GifFileAssembler file(path, frames.canvas_size());
      run_ordered(
          pool_, frames.count(), ordered_work_window(pool_),
          [&](std::size_t position) {
            if (cache_) {
              if (auto kept = cache_->frame(key, frames.source_index(position))) return Compressed{std::move(kept), {}};
            }
            return compress(frames, position, colors);
          },
          [&](std::size_t position, Compressed compressed) {
            if (stop_.load(std::memory_order_relaxed)) {
              outcome.status = EncodeStatus::stopped;
              return false;
            }
            if (compressed.failure) {
              outcome = *compressed.failure;
              return false;
            }
            file.add(*compressed.frame, delays.at(position));
            if (abandon_above_bytes && file.bytes_written() > static_cast<std::uint64_t>(*abandon_above_bytes)) {
              outcome.status = EncodeStatus::abandoned_oversized;
              outcome.size_bytes = static_cast<std::int64_t>(file.bytes_written());
              return false;
            }
            return true;
          });
      if (outcome.status == EncodeStatus::written) {
        file.finish();
        outcome.size_bytes = static_cast<std::int64_t>(file.bytes_written());
      }
    } catch (const GifWriteError& e) {
      return {EncodeStatus::save_failed, e.what()};
    }
    return outcome;
  }

  ThreadPool& pool_;
  const std::atomic<bool>& stop_;
  int alpha_threshold_;
  bool changes_only_;
  std::optional<GifFrameCache> cache_;
  std::shared_ptr<const std::vector<GifFrameLayout>> layouts_;
  std::pair<double, std::size_t> layouts_attempt_{};
};

}  // namespace

FitResult _generate_gif_animation(const AnimationFitJob& job) {
  GifEncoder encoder(job);
  return fit_animation(job, encoder);
}

}  // namespace vistrel
