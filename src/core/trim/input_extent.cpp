#include "core/trim/input_extent.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <exception>
#include <memory>
#include <vector>

#include "core/imaging/animated_image_reader.h"
#include "core/inputs/file_types.h"
#include "core/platform/paths.h"
#include "core/trim/frame_positions.h"

namespace vistrel {
namespace {

struct CloseInput {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

// The container's header alone: opening it for decoding would cost the run
// a second open of every input.
std::optional<double> stated_video_length(const std::filesystem::path& path) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  const std::unique_ptr<AVFormatContext, CloseInput> context(raw);
  if (context->duration > 0) return static_cast<double>(context->duration) / AV_TIME_BASE;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && stream->duration > 0)
      return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  }
  return std::nullopt;
}

}  // namespace

std::optional<MediaExtent> probe_media_range(const std::filesystem::path& path, const InputRange& range) {
  if (is_gif_or_webp(path_text(path))) {
    try {
      const auto animation = open_animated_image(path);
      // A still counts as one frame, as extraction reads it.
      const int count = animation->is_animated() ? animation->frame_count() : 1;
      std::vector<std::optional<int>> durations;
      for (int i = 0; i < count; ++i) durations.push_back(animation->frame_duration_ms(i));
      const AnimationTimeLine line = animation_time_line(durations);
      return MediaExtent{line.length_seconds, frames_inside(line.starts, range).count > 0};
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  const std::optional<double> length = stated_video_length(path);
  if (!length) return std::nullopt;
  const double start = range.start.value_or(0.0);
  return MediaExtent{*length, range.after_start(0.0) || (start < *length && range.before_end(start))};
}

}  // namespace vistrel
