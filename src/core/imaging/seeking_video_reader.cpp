#include "core/imaging/seeking_video_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>

#include "core/platform/paths.h"

namespace vistrel {
namespace {

// The first seek aims this far before the time: a keyframe found by its
// decoding time may show a little later than it is decoded.
constexpr double FIRST_SEEK_LEAD_SECONDS = 0.1;
// A seek that lands past the time tries again from this much further back, doubling.
constexpr double BACK_OFF_SECONDS = 1.0;

}  // namespace

struct SeekingVideoReader::Decoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* bgr = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  double time_base = 0;
  std::int64_t start_pts = 0;
  double frame_period = 1.0 / 25;  // for frames that come without a time
  bool draining = false;

  ~Decoder() {
    sws_freeContext(scaler);
    av_frame_free(&bgr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  double seconds_of(std::int64_t pts) const { return static_cast<double>(pts - start_pts) * time_base; }
};

SeekingVideoReader::SeekingVideoReader() = default;
SeekingVideoReader::~SeekingVideoReader() = default;

bool SeekingVideoReader::open(const std::filesystem::path& path) {
  auto decoder = std::make_unique<Decoder>();
  // FFmpeg takes file names as UTF-8 on every system.
  if (avformat_open_input(&decoder->format, path_text(path).c_str(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(decoder->format, nullptr) < 0) return false;
  const AVCodec* codec = nullptr;
  decoder->stream = av_find_best_stream(decoder->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (decoder->stream < 0 || !codec) return false;
  const AVStream* stream = decoder->format->streams[decoder->stream];
  decoder->codec = avcodec_alloc_context3(codec);
  if (!decoder->codec || avcodec_parameters_to_context(decoder->codec, stream->codecpar) < 0) return false;
  decoder->codec->pkt_timebase = stream->time_base;
  decoder->codec->thread_count = 0;  // as many as the machine has, frame by frame
  if (avcodec_open2(decoder->codec, codec, nullptr) < 0) return false;
  decoder->packet = av_packet_alloc();
  decoder->frame = av_frame_alloc();
  decoder->bgr = av_frame_alloc();
  if (!decoder->packet || !decoder->frame || !decoder->bgr) return false;
  decoder->time_base = av_q2d(stream->time_base);
  decoder->start_pts = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) decoder->frame_period = 1.0 / av_q2d(rate);
  decoder_ = std::move(decoder);
  return true;
}

bool SeekingVideoReader::decode_next() {
  Decoder& d = *decoder_;
  while (true) {
    const int received = avcodec_receive_frame(d.codec, d.frame);
    if (received == 0) {
      const std::int64_t pts = d.frame->best_effort_timestamp;
      frame_seconds_ = pts == AV_NOPTS_VALUE ? frame_seconds_ + d.frame_period : d.seconds_of(pts);
      return true;
    }
    if (received != AVERROR(EAGAIN) || d.draining) return false;
    if (av_read_frame(d.format, d.packet) < 0) {
      // The end of the file: what the decoder still holds comes out next.
      avcodec_send_packet(d.codec, nullptr);
      d.draining = true;
      continue;
    }
    if (d.packet->stream_index == d.stream) {
      // A frame that lies before the time and that no other frame refers to
      // is never shown: the decoder may leave it undecoded.
      const std::int64_t pts = d.packet->pts;
      const bool before = skip_before_seconds_ && pts != AV_NOPTS_VALUE && d.seconds_of(pts) < *skip_before_seconds_;
      d.codec->skip_frame = before ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
      // A packet that does not decode is passed over, as a player would.
      avcodec_send_packet(d.codec, d.packet);
    }
    av_packet_unref(d.packet);
  }
}

void SeekingVideoReader::restart_at(double seconds) {
  Decoder& d = *decoder_;
  const auto timestamp = d.start_pts + static_cast<std::int64_t>(std::max(0.0, seconds) / d.time_base);
  av_seek_frame(d.format, d.stream, timestamp, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(d.codec);
  d.draining = false;
  pending_seconds_.reset();
}

bool SeekingVideoReader::seek_to(double seconds, double tolerance) {
  if (!decoder_) return false;
  skip_before_seconds_ = seconds - tolerance;
  double lead = FIRST_SEEK_LEAD_SECONDS;
  while (true) {
    const double target = seconds - lead;
    restart_at(target);
    if (!decode_next()) {
      if (target <= 0) return false;
      lead += BACK_OFF_SECONDS;
      continue;
    }
    // Landed past the time: frames between it and the landing are unknown,
    // unless this is the video's beginning.
    if (target > 0 && frame_seconds_ > seconds + tolerance) {
      lead = lead * 2 + BACK_OFF_SECONDS;
      continue;
    }
    while (frame_seconds_ < seconds - tolerance)
      if (!decode_next()) return false;
    pending_seconds_ = frame_seconds_;
    return true;
  }
}

bool SeekingVideoReader::grab() {
  if (!decoder_) return false;
  if (pending_seconds_) {
    pending_seconds_.reset();
    return true;
  }
  return decode_next();
}

bool SeekingVideoReader::retrieve(cv::Mat& frame) {
  if (!decoder_) return false;
  Decoder& d = *decoder_;
  // Converted as OpenCV's own reader converts: the coded picture, bicubic,
  // into rows aligned to 32 bytes, of which the visible part is kept.
  const int width = d.codec->coded_width > 0 ? d.codec->coded_width : d.frame->width;
  const int height = d.codec->coded_height > 0 ? d.codec->coded_height : d.frame->height;
  d.scaler = sws_getCachedContext(d.scaler, width, height, static_cast<AVPixelFormat>(d.frame->format), width,
                                  height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!d.scaler) return false;
  const int visible_width = std::min(d.codec->width > 0 ? d.codec->width : width, width);
  const int visible_height = std::min(d.codec->height > 0 ? d.codec->height : height, height);
  if (width * 3 % 32 == 0) {
    // Rows already 32-byte aligned, as a frame of OpenCV's is: converted
    // straight into a picture of its own, which saves a copy of every frame.
    cv::Mat picture(height, width, CV_8UC3);
    std::uint8_t* rows[4] = {picture.data, nullptr, nullptr, nullptr};
    int steps[4] = {static_cast<int>(picture.step), 0, 0, 0};
    sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, height, rows, steps);
    frame = picture(cv::Rect(0, 0, visible_width, visible_height));
    return true;
  }
  if (d.bgr->width != width || d.bgr->height != height) {
    av_frame_unref(d.bgr);
    d.bgr->format = AV_PIX_FMT_BGR24;
    d.bgr->width = width;
    d.bgr->height = height;
    if (av_frame_get_buffer(d.bgr, 32) != 0) return false;
  }
  sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, height, d.bgr->data, d.bgr->linesize);
  cv::Mat(visible_height, visible_width, CV_8UC3, d.bgr->data[0], static_cast<std::size_t>(d.bgr->linesize[0]))
      .copyTo(frame);
  return !frame.empty();
}

}  // namespace vistrel
